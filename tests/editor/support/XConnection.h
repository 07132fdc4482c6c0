#pragma once

// The kit's own connection to the X display (the framework keeps a separate one). Used on the
// message thread only.

typedef struct _XDisplay Display;

namespace velmoran::test
{
/** The kit's connection, opened on first use with the tolerant error handler in place; null
    when no display can be reached. */
Display* kitDisplay();
} // namespace velmoran::test
