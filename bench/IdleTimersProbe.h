#pragma once

/** How often the tool sets a timer's deadline while nothing happens, for scripts/bench-idle-timers:
    the whole main window connected to a simulated Norrim, first with the product quiet (read, and
    then nothing to do), then with a product that answers nothing (its identity request times out
    and the device's alert stays on screen). Each phase counts, over a span of real time, the
    deadlines set on the device clock (every timer of the tool runs on it) and the delayed calls
    made on it, with the waits they asked for.

        pellion_bench --idle-timers-probe [--seconds=N]

    N is the span of each phase (10 s by default). The report is one line per phase on the
    standard output:

        idle-timers-probe phase=quiet seconds=10.0 deadlines_per_s=1.0 delayed_calls_per_s=1.0 waits_ms=1000:10,10:10
*/
namespace IdleTimersProbe
{
    bool isRequested (int argc, char** argv);
    int run (int argc, char** argv);
}
