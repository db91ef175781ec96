// The framework's OLE state of the calling thread.
#pragma once

namespace winsim::afx
{
// Leaves the apartment that AfxOleInit entered on this thread, if it did (the entry calls it
// when the application ends).
void LeaveOle();
} // namespace winsim::afx
