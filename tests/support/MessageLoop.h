#pragma once

namespace tavelorn::test
{
/** Runs the messages waiting on this (the message) thread's queue, as a running message loop
    would, and returns how many ran. Tests have a message manager but no loop. */
int dispatchPendingMessages();

} // namespace tavelorn::test
