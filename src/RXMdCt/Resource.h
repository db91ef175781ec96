// The program's resources: the ids of its string table (US English).
#pragma once

#define IDS_RXMDCT_NAME 128
#define IDS_ERROR_FATAL 200
#define IDS_ERROR_INVALID 201
#define IDS_ERROR_STOP 202
#define IDS_ERROR_START 203
#define IDS_ASK_DEPLOY 300
#define IDS_ASK_REBOOT 301
#define IDS_NOT_ADMINISTRATOR 400
#define IDS_NOT_INSTALLED 401
