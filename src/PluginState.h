#pragma once

#include "ChainOrder.h"
#include "sub/EnvelopeTemplate.h"
#include "sub/HarmCorrection.h"
#include "ui/Tab.h"
#include "ui/UiConstants.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace tavelorn::learn
{
struct LearnResult;
}

// The session beside the host parameters: the properties of the processor's state tree, each
// key with its default, the check of stored bytes before they are read, the carrying over of
// older sessions and the stored forms of the learned data. The processor and the editor reach
// the tree's properties only through these functions, so a key is spelled once, here. Message
// thread (the tree is not shared with the audio thread), unless noted.
//
// Every getter takes a value as the tree holds it, loaded from a saved session or set while
// running, and reads absent or damaged text leniently, never failing. Every setter writes the
// value type the stored sessions hold; a setter writing two keys writes them in a fixed order,
// which is their order in a saved session when they are new.
namespace tavelorn::state
{
/** The tree's type: the root element of a saved session. */
inline const juce::Identifier stateType{"TavelornState"};

/** The stored keys, with the type the tree holds. Older sessions may hold anything. */
namespace key
{
// The session.
inline const juce::Identifier stateVersion{"stateVersion"}; // int, only in the saved copy
inline const juce::Identifier chainOrder{"chainOrder"};     // text "sub,eq,harm,sat,wide,comp"
inline const juce::Identifier prefHistorySeconds{"prefHistorySeconds"};       // double
inline const juce::Identifier prefAssumedSplAt0Dbfs{"prefAssumedSplAt0Dbfs"}; // double
// The learned data: the analysis of the last capture (base64, only in the saved copy) and the
// profile applied to the engines (level reference, base64 envelope, base64 harm correction).
inline const juce::Identifier learnAnalysis{"learnAnalysis"};
inline const juce::Identifier learnAppliedReference{"learnAppliedReference"}; // double
inline const juce::Identifier learnAppliedEnvelope{"learnAppliedEnvelope"};
inline const juce::Identifier learnAppliedHarm{"learnAppliedHarm"};
// The editor: UI scale, logical window size, the selected tab (its key and the older index).
inline const juce::Identifier uiScalePct{"uiScalePct"};           // int
inline const juce::Identifier uiWindowW{"uiWindowW"};             // int
inline const juce::Identifier uiWindowH{"uiWindowH"};             // int
inline const juce::Identifier uiSelectedTabId{"uiSelectedTabId"}; // text "monitor" or "shape"
inline const juce::Identifier uiSelectedTab{"uiSelectedTab"};     // int 0 or 1
// The monitor panel's view settings.
inline const juce::Identifier uiOctaveOffset{"uiOctaveOffset"};   // int -1 ... 1
inline const juce::Identifier uiMonitorPost{"uiMonitorPost"};     // int 0 or 1
inline const juce::Identifier uiLevelMode{"uiLevelMode"};         // int 1 or 2
inline const juce::Identifier uiStripContrast{"uiStripContrast"}; // int 1 ... 3
// The capture panel's AUTO REC switch.
inline const juce::Identifier uiAutoRecord{"uiAutoRecord"}; // bool
} // namespace key

/** The note map's level scale, stored as 1 (loudness) or 2 (level). */
enum class LevelMode
{
    Loudness = 1,
    Level = 2
};

/** What an absent key reads as. The learned texts read as nothing learned. */
namespace defaults
{
inline constexpr int stateVersion = 1; // the version this build writes
inline constexpr ChainOrder chainOrder = defaultChainOrder;
inline constexpr float prefHistorySeconds = 300.0f;
inline constexpr float prefAssumedSplAt0Dbfs = 105.0f;
inline constexpr float learnAppliedReference = 0.0f; // none applied
inline constexpr int uiScalePct = k::ui::scaleStepsPct.front();
inline constexpr juce::Point<int> uiWindowSize{0, 0}; // none stored: the editor's default
inline constexpr ui::Tab uiSelectedTab = ui::Tab::Monitor;
inline constexpr int uiOctaveOffset = 0;
inline constexpr bool uiMonitorPost = true;
inline constexpr LevelMode uiLevelMode = LevelMode::Loudness;
inline constexpr int uiStripContrast = 1;
inline constexpr bool uiAutoRecord = true;
} // namespace defaults

inline constexpr int minOctaveOffset = -1;
inline constexpr int maxOctaveOffset = 1;
inline constexpr int maxStripContrast = 3;

//==============================================================================
// Saving and loading.

/** What the older layout, whose saturator lived in the harmonics section, stored in its
    parameter elements, read once while loading to carry its settings over. */
struct OlderSettings
{
    bool sawHarmMode = false; // sessions without the harmonics mode sounded like "Normal"
    bool advancedEnabled = false;
    double type = 0.0;
    double drive = 0.0;
};

/** A saved session as read back: the tree for the parameters' state, without the older
    layout's elements, and what those elements said. */
struct LoadedSession
{
    juce::ValueTree tree;
    OlderSettings older;
};

/** Any thread: the session in stored bytes, or nothing when they are not one of ours or are
    damaged so that the framework's reader would fail on them (the current session is then
    kept). Properties this version does not know stay in the tree and are saved again; the
    older layout's elements are taken out, so they are carried over once, here, and never
    again over what the user set since. */
std::optional<LoadedSession> readSession(const void* data, int sizeInBytes);

/** Message thread, after the loaded tree has replaced the parameters' state: sets the
    parameters an older session had no place for, notifying the host. */
void carryOverOlderSettings(juce::AudioProcessorValueTreeState& parameters,
                            const OlderSettings& older);

/** Any thread: writes the stored bytes of a copy of the state tree (the copy is changed): this
    version's number and the analysis that travels with the session (nullptr: none). */
void writeSession(juce::ValueTree copy, const learn::LearnResult* analysis,
                  juce::MemoryBlock& dest);

/** The analysis a loaded session carried; the default (empty) result when there was none or
    its text is damaged. */
learn::LearnResult learnAnalysis(const juce::ValueTree& tree);

//==============================================================================
// The session's properties.

/** The stored order, read leniently (see parseChainOrder). */
ChainOrder chainOrder(const juce::ValueTree& tree);
void setChainOrder(juce::ValueTree& tree, const ChainOrder& order);

float prefHistorySeconds(const juce::ValueTree& tree);
void setPrefHistorySeconds(juce::ValueTree& tree, float seconds);
float prefAssumedSplAt0Dbfs(const juce::ValueTree& tree);
void setPrefAssumedSplAt0Dbfs(juce::ValueTree& tree, float spl);

/** The applied profile as stored; a damaged text reads as not valid, a damaged reference as a
    number the engine refuses. */
float appliedReference(const juce::ValueTree& tree);
sub::EnvelopeTemplate appliedEnvelope(const juce::ValueTree& tree);
sub::HarmCorrection appliedHarmCorrection(const juce::ValueTree& tree);
/** Writes the reference, the envelope and the correction, in this order. */
void setAppliedProfile(juce::ValueTree& tree, float reference,
                       const sub::EnvelopeTemplate& envelope,
                       const sub::HarmCorrection& correction);
/** Stores no profile: reference 0, both texts empty. */
void clearAppliedProfile(juce::ValueTree& tree);

/** A scale step; any other number reads as the default. */
int uiScalePct(const juce::ValueTree& tree);
void setUiScalePct(juce::ValueTree& tree, int pct);
/** The logical window size as stored (width, height); the editor limits it to the screen. */
juce::Point<int> uiWindowSize(const juce::ValueTree& tree);
void setUiWindowSize(juce::ValueTree& tree, juce::Point<int> logical);
/** The tab key if it names a tab, else the older index if it does, else Monitor. */
ui::Tab uiSelectedTab(const juce::ValueTree& tree);
/** Writes the tab's key, then its older index for older versions opening the session. */
void setUiSelectedTab(juce::ValueTree& tree, ui::Tab tab);

/** Limited to minOctaveOffset ... maxOctaveOffset. */
int uiOctaveOffset(const juce::ValueTree& tree);
void setUiOctaveOffset(juce::ValueTree& tree, int offset);
bool uiMonitorPost(const juce::ValueTree& tree);
void setUiMonitorPost(juce::ValueTree& tree, bool post);
/** 2 reads as Level, anything else as Loudness. */
LevelMode uiLevelMode(const juce::ValueTree& tree);
void setUiLevelMode(juce::ValueTree& tree, LevelMode mode);
/** Limited to 1 ... maxStripContrast. */
int uiStripContrast(const juce::ValueTree& tree);
void setUiStripContrast(juce::ValueTree& tree, int contrast);

/** A number other than 0, "true" or "yes" reads as on. */
bool uiAutoRecord(const juce::ValueTree& tree);
void setUiAutoRecord(juce::ValueTree& tree, bool on);

} // namespace tavelorn::state
