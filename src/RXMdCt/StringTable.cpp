// The program's string table (US English): the texts of the installer's message boxes.
#include "Resource.h"

#include <afxstr.h>

namespace
{
const AFX_STRING_RESOURCE kStringTable[] = {
    {IDS_RXMDCT_NAME, u"RXMdCt"},
    {IDS_ERROR_FATAL, u"The installer could not update Korvalenti Brindlex. Please restart your computer and try "
                      u"again. If the problem persists, contact technical support."},
    {IDS_ERROR_INVALID, u"This update is not compatible with your current security software."},
    {IDS_ERROR_STOP, u"The installer cannot stop Korvalenti Brindlex to update it. Restart your computer and try "
                     u"again. If the problem persists, contact Korvalenti for help."},
    {IDS_ERROR_START, u"Please restart the computer. If Korvalenti Brindlex does not launch after restarting the "
                      u"computer, contact Korvalenti for help."},
    {IDS_ASK_DEPLOY, u"Ready to update your security software?"},
    {IDS_ASK_REBOOT, u"You must restart the computer to make the update take effect."},
    {IDS_NOT_ADMINISTRATOR, u"Please log in using a Windows User Account with Administrator privileges to install "
                            u"this update."},
    {IDS_NOT_INSTALLED, u"Korvalenti Brindlex has not been installed on this computer."},
};
AFX_STRING_TABLE(kStringTable);
} // namespace
