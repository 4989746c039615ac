/*
 * Keeps the one clock in use behind a mutex, makes the real clock on first demand, and lets a test
 * install its own in its place.
 */
#include "device/DeviceClock.h"
#include "device/RealDeviceClock.h"

#include <mutex>

namespace
{
    std::mutex clockLock;
    std::shared_ptr<DeviceClock> installedClock;
}

DeviceClock& DeviceClock::get()
{
    return *getShared();
}

std::shared_ptr<DeviceClock> DeviceClock::getShared()
{
    const std::lock_guard<std::mutex> lock (clockLock);

    // This also covers the case where install was given null.
    if (installedClock == nullptr)
        installedClock = std::make_shared<RealDeviceClock>();

    return installedClock;
}

void DeviceClock::install (std::shared_ptr<DeviceClock> clock)
{
    const std::lock_guard<std::mutex> lock (clockLock);
    installedClock = std::move (clock);
}
