// Numbers of the resources in chromaweave.rc that the code names too; read
// by the resource compiler as well, so only #defines.
#pragma once

// The name the desktop's screen saver list shows for chromaweave.scr.
#define IDS_SAVER_NAME 1

#define IDD_SAVER_SETTINGS 100
#define IDC_SHAPE 101
#define IDC_FULLSCREEN_SIZE 102
#define IDC_PRESENTATION 103
#define IDC_FRAME_SKIP 104
#define IDC_SAVED_IN 105
#define IDC_SAVED_NOTE 106
#define IDC_OPEN_FOLDER 107
