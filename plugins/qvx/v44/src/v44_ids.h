// Resource, control and string ids of a_v44, shared by its template, its code and its tests.
#pragma once

namespace v44 {

constexpr int IDD_V44_MAIN = 18000;
constexpr int IDC_MODEL = 18001;
constexpr int IDC_DESCRIPTION = 18002;
constexpr int IDB_V44_PICTURE = 18002;
constexpr int IDC_DOWNLOAD = 18003;
constexpr int IDC_RESET_MASTER = 18004;
constexpr int IDC_FPGA_VERSION = 18005;
constexpr int IDC_FIRMWARE_VERSION = 18006;

constexpr unsigned IDS_DESCRIPTION = 1;

constexpr unsigned kProgram = 809;  // V044TASK.EXE, installed at the slot's task

}  // namespace v44
