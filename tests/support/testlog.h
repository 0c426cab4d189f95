#pragma once

// Points this process's change record (and its children's, which inherit
// the environment) at a log of the test process's own that takes and drops
// every record, as a listening system log would: a window under test then
// never reports a record lost unless its test takes the log away. Once per
// process; later calls do nothing.
void useTestSystemLog();
