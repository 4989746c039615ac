/*
 * Keeps the connection's stage and timer rules. Closing stops every timer and forgets the lost
 * answers, and after that no stage change, no timer start and no expiry gets through.
 */
#include "device/DeviceConnection.h"

// The pause-end timer belongs to lostAnswers, so its expiry is sent through expired here like the
// other timers.
DeviceConnection::DeviceConnection (int connectionId, Owner& timerOwner, int failuresSoFar)
    : lostAnswers ([this] { expired (Timer::pauseEnd); }, failuresSoFar),
      id (connectionId),
      owner (timerOwner)
{
}

void DeviceConnection::moveTo (Stage next) noexcept
{
    if (! isClosed())
        stage = next;
}

void DeviceConnection::close()
{
    if (isClosed())
        return;

    stage = Stage::closing;

    for (auto& timer : timers)
        timer.stop();

    lostAnswers.forgetAll();
}

void DeviceConnection::end()
{
    close();
    // close returns early when the stage is already closing, so this line is what turns closing
    // into closed.
    stage = Stage::closed;
}

void DeviceConnection::start (Timer timer, int milliseconds)
{
    if (! isClosed() && timer != Timer::pauseEnd)
        timers[(int) timer].start (milliseconds);
}

void DeviceConnection::startOnce (Timer timer, int milliseconds)
{
    if (! isRunning (timer))
        start (timer, milliseconds);
}

void DeviceConnection::stop (Timer timer)
{
    if (timer != Timer::pauseEnd)
        timers[(int) timer].stop();
}

bool DeviceConnection::isRunning (Timer timer) const
{
    return timer == Timer::pauseEnd ? lostAnswers.isPaused() : timers[(int) timer].isRunning();
}

void DeviceConnection::expired (Timer timer)
{
    if (! isClosed())
        owner.connectionTimerExpired (timer);
}
