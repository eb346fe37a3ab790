// Resource ids of the frame's own resources in every Tarbus module plug-in.
#pragma once

// The "Loading MDD..." dialog.
#define IDD_LOADING_MDD 4002
#define IDC_LOADING_TEXT 4010
