/*
 * Guards and translates the state tree that travels with a saved session. readSession checks the
 * stored bytes before the framework's XML reader sees them, notes what an older layout's saturator
 * elements said, removes those elements and turns the rest into a tree. The caller then installs
 * that tree in the parameters and calls carryOverOlderSettings, which writes the noted values into
 * the current saturator parameters. writeSession stamps the version and the learned analysis onto
 * a copy of the tree. The remaining getters and setters each read or write one property with its
 * default, and some getters clamp what they read.
 */
#include "PluginState.h"

#include "Parameters.h"
#include "learn/LearnResultIo.h"
#include "sub/EnvelopeIo.h"
#include "sub/HarmCorrectionIo.h"
#include "ui/EditorGeometry.h"

#include <algorithm>
#include <string_view>

namespace tavelorn::state
{
namespace
{
// The framework's own names in a parameter element of the state.
const juce::Identifier paramIdAttribute{"id"};
const juce::Identifier paramValueAttribute{"value"};
// Parameters of the older layout whose saturator lived in the harmonics section; they are only
// read, to carry their settings over to the saturator.
const juce::String olderAdvancedId{"harm.advEnabled"};
const juce::String olderTypeId{"harm.type"};
const juce::String olderDriveId{"harm.drive"};
// Older sessions predate the harmonics mode and sounded like its "Normal" item.
constexpr float olderSessionHarmMode = 1.0f;
// The older layout's switches and lists are on above one half.
bool olderOn(double value)
{
    // Strictly above one half, so a stored 0.5 reads as off and 1.0 as on.
    return value > 0.5;
}

// The framework's XML reader never gets past a processing instruction ("<?...?>") that is
// followed by text inside an element: it loops for ever. A saved session holds exactly one,
// the XML declaration it starts with; text with any other is refused.
bool onlyLeadingDeclaration(std::string_view text)
{
    // Example: "  <?xml …?><TavelornState>…" has its first "<?" at index 2, which is also its
    // first non-blank character, so it passes. "<a><?x?>" has it at 3 after non-blank text, so it
    // is refused.
    const auto first = text.find("<?");
    if (first == std::string_view::npos)
        return true;
    if (first != text.find_first_not_of(" \t\r\n"))
        return false;
    const auto end = text.find("?>", first + 2);
    // The declaration must be closed, and no second "<?" may follow its "?>"; an unclosed
    // declaration is refused.
    return end != std::string_view::npos && text.find("<?", end + 2) == std::string_view::npos;
}

// A saved session is the framework's wrapper: "VC2!", a little-endian text length, then the
// XML as UTF-8. The framework's XML reader runs past the end of text whose multibyte
// sequences are cut or broken, and hangs on a stray processing instruction, so such bytes
// are refused before they get there, like any other bytes that cannot be unwrapped.
bool sessionTextIsWellFormed(const void* data, int sizeInBytes)
{
    // Four magic bytes plus a four-byte length, so a block of eight bytes or fewer holds no text.
    constexpr int headerBytes = 8;
    if (data == nullptr || sizeInBytes <= headerBytes)
        return false;
    const auto* bytes = static_cast<const char*>(data);
    // The declared length is read from bytes 4 to 7 and widened to 64 bits before it is compared
    // with what the block actually holds.
    const auto declared = static_cast<juce::int64>(juce::ByteOrder::littleEndianInt(bytes + 4));
    const juce::int64 available = sizeInBytes - headerBytes;
    // The smaller of the two lengths is checked, so a declared 1000 with only 500 bytes present
    // checks 500 and never reads past the block. A declared 0 fails the test below.
    const int textBytes = static_cast<int>(declared < available ? declared : available);
    return textBytes > 0 && juce::CharPointer_UTF8::isValidString(bytes + headerBytes, textBytes) &&
           onlyLeadingDeclaration({bytes + headerBytes, static_cast<size_t>(textBytes)});
}

// Only the root's direct children are scanned. If an id appears twice, the later element's value
// wins.
OlderSettings readOlderSettings(const juce::XmlElement& root)
{
    OlderSettings older;
    for (const auto* child : root.getChildIterator())
    {
        const auto id = child->getStringAttribute(paramIdAttribute);
        // The lambda is used so that the value attribute is parsed only for the ids that need it.
        const auto value = [child] { return child->getDoubleAttribute(paramValueAttribute); };
        // The mere presence of a harmonics-mode element marks the session as current, whatever its
        // value.
        if (id == params::harmMode.getParamID())
            older.sawHarmMode = true;
        else if (id == olderAdvancedId)
            older.advancedEnabled = value() > 0.5;
        else if (id == olderTypeId)
            older.type = value();
        else if (id == olderDriveId)
            older.drive = value();
    }
    return older;
}

void dropOlderElements(juce::XmlElement& root)
{
    for (auto* child = root.getFirstChildElement(); child != nullptr;)
    {
        // The next sibling is fetched before the removal, because removeChildElement with true
        // deletes the child and leaves its link unusable.
        auto* next = child->getNextElement();
        const auto id = child->getStringAttribute(paramIdAttribute);
        if (id == olderAdvancedId || id == olderTypeId || id == olderDriveId)
            root.removeChildElement(child, true);
        child = next;
    }
}

// Converts the plain value to the parameter's 0…1 range. An unknown id does nothing.
void setPlainNotifyingHost(juce::AudioProcessorValueTreeState& parameters,
                           const juce::ParameterID& id, float plainValue)
{
    if (auto* parameter = parameters.getParameter(id.getParamID()))
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

juce::String text(const juce::ValueTree& tree, const juce::Identifier& key)
{
    return tree.getProperty(key).toString();
}
} // namespace

//==============================================================================
std::optional<LoadedSession> readSession(const void* data, int sizeInBytes)
{
    // This check must come before getXmlFromBinary, since that reader hangs or overruns on the
    // bytes refused here. On refusal the caller keeps the current session.
    if (!sessionTextIsWellFormed(data, sizeInBytes))
        return std::nullopt;
    const auto xml = juce::AudioProcessor::getXmlFromBinary(data, sizeInBytes);
    // Well-formed XML with another root tag is not one of this plug-in's sessions.
    if (xml == nullptr || !xml->hasTagName(stateType))
        return std::nullopt;

    LoadedSession session;
    // The older values are read before their elements are dropped; swapping these two steps would
    // lose them.
    session.older = readOlderSettings(*xml);
    dropOlderElements(*xml);
    session.tree = juce::ValueTree::fromXml(*xml);
    return session;
}

void carryOverOlderSettings(juce::AudioProcessorValueTreeState& parameters,
                            const OlderSettings& older)
{
    // This value goes to setValueNotifyingHost unconverted, so it is taken as a normalised value.
    if (!older.sawHarmMode)
        if (auto* mode = parameters.getParameter(params::harmMode.getParamID()))
            mode->setValueNotifyingHost(olderSessionHarmMode);

    // Example: advanced on, type 2, drive 0 sets the type and the switch and leaves the amount as
    // it was. Advanced on with both type and drive at 0 changes nothing.
    if (!older.advancedEnabled || !(olderOn(older.type) || olderOn(older.drive)))
        return;
    setPlainNotifyingHost(parameters, params::satType, static_cast<float>(older.type));
    // A drive at or below one half keeps the current amount rather than writing a near-zero one.
    if (olderOn(older.drive))
        setPlainNotifyingHost(parameters, params::satAmount, static_cast<float>(older.drive));
    // The saturator is switched on only after its type, and possibly its amount, have been set.
    setPlainNotifyingHost(parameters, params::satEnabled, 1.0f);
}

// The tree is taken by value, so the version and the analysis never reach the live tree.
void writeSession(juce::ValueTree copy, const learn::LearnResult* analysis, juce::MemoryBlock& dest)
{
    copy.setProperty(key::stateVersion, defaults::stateVersion, nullptr);
    if (analysis != nullptr)
        copy.setProperty(key::learnAnalysis, learn::learnResultIo::toBase64(*analysis), nullptr);
    else
        copy.removeProperty(key::learnAnalysis, nullptr);
    // If createXml yields nothing, dest is left as it was.
    if (const auto xml = copy.createXml())
        juce::AudioProcessor::copyXmlToBinary(*xml, dest);
}

learn::LearnResult learnAnalysis(const juce::ValueTree& tree)
{
    return learn::learnResultIo::fromBase64(text(tree, key::learnAnalysis));
}

//==============================================================================
ChainOrder chainOrder(const juce::ValueTree& tree)
{
    return parseChainOrder(text(tree, key::chainOrder));
}

void setChainOrder(juce::ValueTree& tree, const ChainOrder& order)
{
    tree.setProperty(key::chainOrder, chainOrderToString(order), nullptr);
}

float prefHistorySeconds(const juce::ValueTree& tree)
{
    return static_cast<float>(
        tree.getProperty(key::prefHistorySeconds, defaults::prefHistorySeconds));
}

void setPrefHistorySeconds(juce::ValueTree& tree, float seconds)
{
    tree.setProperty(key::prefHistorySeconds, seconds, nullptr);
}

float prefAssumedSplAt0Dbfs(const juce::ValueTree& tree)
{
    return static_cast<float>(
        tree.getProperty(key::prefAssumedSplAt0Dbfs, defaults::prefAssumedSplAt0Dbfs));
}

void setPrefAssumedSplAt0Dbfs(juce::ValueTree& tree, float spl)
{
    tree.setProperty(key::prefAssumedSplAt0Dbfs, spl, nullptr);
}

//==============================================================================
float appliedReference(const juce::ValueTree& tree)
{
    // A missing key reads as 0, which isLearnApplied treats as not applied.
    return static_cast<float>(static_cast<double>(
        tree.getProperty(key::learnAppliedReference, defaults::learnAppliedReference)));
}

sub::EnvelopeTemplate appliedEnvelope(const juce::ValueTree& tree)
{
    return sub::envelopeIo::fromBase64(text(tree, key::learnAppliedEnvelope));
}

sub::HarmCorrection appliedHarmCorrection(const juce::ValueTree& tree)
{
    return sub::harmCorrectionIo::fromBase64(text(tree, key::learnAppliedHarm));
}

void setAppliedProfile(juce::ValueTree& tree, float reference,
                       const sub::EnvelopeTemplate& envelope, const sub::HarmCorrection& correction)
{
    tree.setProperty(key::learnAppliedReference, reference, nullptr);
    // Both learned profiles are stored as base64 text.
    tree.setProperty(key::learnAppliedEnvelope, sub::envelopeIo::toBase64(envelope), nullptr);
    tree.setProperty(key::learnAppliedHarm, sub::harmCorrectionIo::toBase64(correction), nullptr);
}

void clearAppliedProfile(juce::ValueTree& tree)
{
    // The keys are overwritten rather than removed, so a saved session still holds them, empty.
    tree.setProperty(key::learnAppliedReference, 0.0, nullptr);
    tree.setProperty(key::learnAppliedEnvelope, juce::String(), nullptr);
    tree.setProperty(key::learnAppliedHarm, juce::String(), nullptr);
}

//==============================================================================
int uiScalePct(const juce::ValueTree& tree)
{
    return ui::geometry::sanitiseStoredScalePct(
        tree.getProperty(key::uiScalePct, defaults::uiScalePct));
}

void setUiScalePct(juce::ValueTree& tree, int pct)
{
    tree.setProperty(key::uiScalePct, pct, nullptr);
}

juce::Point<int> uiWindowSize(const juce::ValueTree& tree)
{
    // A missing size reads as 0 by 0, which the editor replaces with its own default.
    return {tree.getProperty(key::uiWindowW, defaults::uiWindowSize.x),
            tree.getProperty(key::uiWindowH, defaults::uiWindowSize.y)};
}

void setUiWindowSize(juce::ValueTree& tree, juce::Point<int> logical)
{
    tree.setProperty(key::uiWindowW, logical.x, nullptr);
    tree.setProperty(key::uiWindowH, logical.y, nullptr);
}

ui::Tab uiSelectedTab(const juce::ValueTree& tree)
{
    // Sessions of the older layout hold only the index; -1 names no tab.
    const int olderIndex =
        tree.hasProperty(key::uiSelectedTab) ? int(tree.getProperty(key::uiSelectedTab)) : -1;
    // A tab key that names a tab takes precedence; otherwise the older index is used.
    return ui::resolveStoredTab(text(tree, key::uiSelectedTabId), olderIndex);
}

void setUiSelectedTab(juce::ValueTree& tree, ui::Tab tab)
{
    tree.setProperty(key::uiSelectedTabId, ui::tabKey(tab), nullptr);
    // Both forms are written so that older versions can still pick up the selected tab.
    tree.setProperty(key::uiSelectedTab, ui::legacyIndex(tab), nullptr);
}

//==============================================================================
int uiOctaveOffset(const juce::ValueTree& tree)
{
    // Example: a stored 5 reads as 1 and a stored -4 as -1.
    return std::clamp(
        static_cast<int>(tree.getProperty(key::uiOctaveOffset, defaults::uiOctaveOffset)),
        minOctaveOffset, maxOctaveOffset);
}

void setUiOctaveOffset(juce::ValueTree& tree, int offset)
{
    tree.setProperty(key::uiOctaveOffset, offset, nullptr);
}

bool uiMonitorPost(const juce::ValueTree& tree)
{
    // Any nonzero integer reads as post; the default is given as 1 or 0 to match the stored type.
    return static_cast<int>(
               tree.getProperty(key::uiMonitorPost, defaults::uiMonitorPost ? 1 : 0)) != 0;
}

void setUiMonitorPost(juce::ValueTree& tree, bool post)
{
    tree.setProperty(key::uiMonitorPost, post ? 1 : 0, nullptr);
}

LevelMode uiLevelMode(const juce::ValueTree& tree)
{
    const int stored = tree.getProperty(key::uiLevelMode, static_cast<int>(defaults::uiLevelMode));
    // Only 2 gives Level; 1, 3 or a missing key give Loudness.
    return stored == static_cast<int>(LevelMode::Level) ? LevelMode::Level : LevelMode::Loudness;
}

void setUiLevelMode(juce::ValueTree& tree, LevelMode mode)
{
    tree.setProperty(key::uiLevelMode, static_cast<int>(mode), nullptr);
}

int uiStripContrast(const juce::ValueTree& tree)
{
    // Example: a stored 0 reads as 1 and a stored 7 as 3.
    return std::clamp(
        static_cast<int>(tree.getProperty(key::uiStripContrast, defaults::uiStripContrast)), 1,
        maxStripContrast);
}

void setUiStripContrast(juce::ValueTree& tree, int contrast)
{
    tree.setProperty(key::uiStripContrast, contrast, nullptr);
}

//==============================================================================
bool uiAutoRecord(const juce::ValueTree& tree)
{
    // The var-to-bool conversion decides what counts as on, as the header describes.
    return static_cast<bool>(tree.getProperty(key::uiAutoRecord, defaults::uiAutoRecord));
}

void setUiAutoRecord(juce::ValueTree& tree, bool on)
{
    tree.setProperty(key::uiAutoRecord, on, nullptr);
}

} // namespace tavelorn::state
