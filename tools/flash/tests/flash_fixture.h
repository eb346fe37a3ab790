// Tests of the flash library on benches built for them: the library and the driver
// libraries are found by name in the build's bin folder, as in an installation, and the
// virtual clock lets the library's waits pass at once.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_test.h"
#include "flash_api.h"
#include "qvxw32.h"
#include "testing/boxes.h"
#include "testing/clock.h"
#include "win32/module.h"

// The library's exports, bound by name.
struct FlashLibrary {
  w32::LazyProc<decltype(a_flash)> assistant{"flash", "a_flash"};
  w32::LazyProc<decltype(a_flash_program)> program{"flash", "a_flash_program"};
  w32::LazyProc<decltype(qv8_install_flash)> install{"flash", "qv8_install_flash"};
  w32::LazyProc<decltype(qv_file_to_qv8)> fileToBoard{"flash", "qv_file_to_qv8"};
  w32::LazyProc<decltype(qv_create_m8insf)> flashLine{"flash", "_qv_create_m8insf@16"};
  w32::LazyProc<decltype(qv_get_file_date)> fileDate{"flash", "qv_get_file_date"};
  w32::LazyProc<decltype(qv8_get_flash_info_struct)> info{"flash", "_qv8_get_flash_info_struct@12"};
  w32::LazyProc<decltype(qv8_read_flash_header)> header{"flash", "qv8_read_flash_header"};
  w32::LazyProc<decltype(qv8_erase_all_user_sectors)> erase{"flash", "_qv8_erase_all_user_sectors@12"};
  w32::LazyProc<decltype(qv9_read_flash)> readThroughMemory{"flash", "_qv9_read_flash@20"};
};

class FlashTest : public bench::BenchTest {
 protected:
  void TearDown() override {
    qv8_exit();
    BenchTest::TearDown();
  }

  // A file under C:\INS; its Windows path.
  std::string Write(const std::string& name, const std::string& bytes) {
    krt::testing::WriteHostFile(Host(name), bytes);
    std::string path = "C:\\INS\\" + name;
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
  std::string Host(const std::string& name) const { return home() + "/drive_c/ins/" + name; }
  std::string Read(const std::string& name) const { return krt::testing::ReadHostFile(Host(name)); }

  // Flash bytes of a board as the bench holds them.
  std::string FlashBytes(uint16_t board, uint32_t offset, uint32_t count) {
    std::string out;
    B().View(board, [&](const bench::Board* b) {
      for (uint32_t i = 0; i < count; ++i) out.push_back(static_cast<char>(b->qvx.flash.ByteAt(offset + i)));
      return 0;
    });
    return out;
  }
  std::vector<uint8_t> Flash(uint16_t board) {
    std::string all = FlashBytes(board, 0, FlashSize(board));
    return std::vector<uint8_t>(all.begin(), all.end());
  }
  uint32_t FlashSize(uint16_t board) {
    uint32_t size = 0;
    B().View(board, [&](const bench::Board* b) { return size = b->qvx.flash.Size(), 0; });
    return size;
  }
  // Clears bits of the flash as programming would, without the driver: bytes at offsets.
  void Burn(uint16_t board, const std::vector<std::pair<uint32_t, std::string>>& at) {
    B().Change(board, [&](bench::Board& b) -> bench::Code {
      bench::QvxFlash& f = b.qvx.flash;
      for (const auto& [offset, bytes] : at)
        for (size_t i = 0; i < bytes.size(); ++i) {
          uint32_t o = offset + static_cast<uint32_t>(i);
          f.Writable(o / f.SectorSize())[o % f.SectorSize()] &= static_cast<uint8_t>(bytes[i]);
        }
      return 0;
    });
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& b : boxes.Boxes()) out.push_back(b.text);
    return out;
  }

  // An INS file with two programs in `folder` under C:\INS: QV8D0600.LIB (0x123 bytes) on
  // task 0x10, A.LIB (16 bytes) on task 0x11, and task 0x10's parameters 0x20 and 0x21.
  static constexpr const char* kIns =
      "' serial tasks\r\n"
      "M8INST QV8D0600.LIB 600 10 0 0 1000\r\n"
      "M8INST A.LIB 601 11 0 0 1000\r\n"
      "M8PAR 10 20 AA BB\r\n";
  // The INS file kIns with its two programs in `folder` under C:\INS.
  std::string Tasks(const std::string& folder, const std::string& name = "TASKS.INS") {
    Write(folder + "/QV8D0600.LIB", Bytes(0x123, 3));
    Write(folder + "/A.LIB", Bytes(16, 5));
    return Write(folder + "/" + name, kIns);
  }
  static std::string Bytes(size_t n, int seed) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * seed + 1);
    return s;
  }
  std::string Loader() const { return krt::testing::ReadHostFile(krt::testing::BuildDir() + "/driver/loader.lib"); }
  static uint32_t U32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return v;
  }
  static uint16_t U16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
  }

  krt::testing::VirtualClock clock;
  krt::testing::BoxResponder boxes;
  FlashLibrary lib;
};
