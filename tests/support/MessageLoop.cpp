#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own dispatch step on this platform (what its message loop runs).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace tavelorn::test
{
int dispatchPendingMessages()
{
    jassert(juce::MessageManager::getInstance()->isThisTheMessageThread());
    int count = 0;
    while (juce::dispatchNextMessageOnSystemQueue(true))
        ++count;
    return count;
}

} // namespace tavelorn::test
