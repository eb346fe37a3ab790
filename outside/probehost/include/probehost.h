// probehost: the test centre. ProbeHost runs the module test of one Tarbus module that
// sits above a T-X01 test adapter and saves its report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32/export.h"
#include "win32/types.h"

#pragma pack(push, 1)
struct ModuleTestRecord {
  WORD slot;                 // the module under test
  WORD adapterLayer;         // its sub-slot - 1: the layer of the T-X01 below it
  WORD board;
  WORD cpuSlot;              // the first CPU module of the carrier, 0 when none
  WORD cpuLayer;
  WORD moduleType;           // the module under test's type
  char reportFolder[1000];   // where the report goes (made when missing)
  char programFolder[1000];  // the installation's bin folder
  INT32 mode;                // 0 user level 0, 1 module test, 3 MDD test
};
#pragma pack(pop)

static_assert(offsetof(ModuleTestRecord, adapterLayer) == 2);
static_assert(offsetof(ModuleTestRecord, board) == 4);
static_assert(offsetof(ModuleTestRecord, cpuSlot) == 6);
static_assert(offsetof(ModuleTestRecord, cpuLayer) == 8);
static_assert(offsetof(ModuleTestRecord, moduleType) == 10);
static_assert(offsetof(ModuleTestRecord, reportFolder) == 12);
static_assert(offsetof(ModuleTestRecord, programFolder) == 1012);
static_assert(offsetof(ModuleTestRecord, mode) == 2012);
static_assert(sizeof(ModuleTestRecord) == 2016);

constexpr INT32 kModuleTestUserLevel = 0;
constexpr INT32 kModuleTestModule = 1;
constexpr INT32 kModuleTestMdd = 3;

// 0 when a report was written (whatever the verdict; a box then tells the verdict, the
// result and the report's path), 1 when no test could run.
KRT_API int ProbeHost(ModuleTestRecord* record);
