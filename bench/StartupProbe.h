#pragma once

/** One start of a window, for scripts/bench-startup: either the application's main window or a
    bare framework window (a DocumentWindow with an empty component) of the same size. It reports
    the time from launch to the first paint of the window's content, the processor time the process
    had used by then (all its threads: less sensitive to a busy machine than the time), the peak
    memory by then and the peak memory a little later, then ends the process.

        pellion_bench --startup-probe=app|bare [--launched-ns=N] [--settle-ms=N]

    --launched-ns is the launch time in nanoseconds of the real-time clock (the script takes it just
    before it starts the program); without it the time counts from the program's entry. --settle-ms
    is how long after the first frame the peak memory is read (1500 by default). The report is one
    line on the standard output:

        startup-probe mode=app first_frame_ms=123.4 first_frame_cpu_ms=98.7 first_frame_peak_kib=24100 peak_kib=30512
*/
namespace StartupProbe
{
    bool isRequested (int argc, char** argv);
    int run (int argc, char** argv);
}
