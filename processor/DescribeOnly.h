#pragma once

/** True while the build's Turtle generator constructs the processor only to describe it
    (the environment variable VELMORAN_DESCRIBE_ONLY is "1"). The processor then starts no
    thread, timer, update check, telemetry, bridge or instance sync and writes no file,
    while its parameters stay exactly as in a normal run.
*/
bool isDescribeOnlyRun();
