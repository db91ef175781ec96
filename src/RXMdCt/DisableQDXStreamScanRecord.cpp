// Recording the stream-scan switch-off of a failed firewall-driver update. Neither the event
// nor the upload-queue record is written yet: each says so in the debug log.
#include "RXMdCt.h"

#include "KvComn_DebugLog.h"
#include "RX_ResultCodes.h"

namespace Level = KvCommon::TraceLevel;

HRESULT CRXMdCtApp::WriteDisableQDXStreamScanEventLog(const FILETIME*)
{
    KVTRACE(Level::Failure, u"*** CRXMdCtApp::WriteDisableQDXStreamScanEventLog() - No event was recorded.");
    return RX::Result::kSuccess;
}

HRESULT CRXMdCtApp::SaveDisableQDXStreamScanEventToDB(const FILETIME*)
{
    KVTRACE(Level::Failure, u"*** CRXMdCtApp::SaveDisableQDXStreamScanEventToDB() - No record was stored.");
    return RX::Result::kSuccess;
}
