// A CPU task's descriptors in the bench file: read with their defaults, refused with the
// place named, and kept in the durable state that another bench object reads back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bench/bench.h"
#include "testing/home.h"

namespace {

using bench::Bench;

// Feeds bench texts to Bench::FromText and compares the TaskDescriptor structs that come out. This
// text holds one module with two tasks: task 1 has just its program, task 2 fills the descriptor
// keys, so one text serves both the default and the full case. DescriptorOf reads through View and
// is shared by the parsing and state tests; the refusal test builds its own texts, since a refused
// one yields no bench to look into.
const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [{"slot": 3, "kind": "ORB-P11",
  "cpu": {"tasks": [
    {"task": 1, "program": "0x1111"},
    {"task": 2, "program": "0x8015", "pdtType": 2, "headSize": "0x30", "procedures": ["1000:0010", "0x80001000"],
     "processor": 6, "coprocessor": 1, "language": 10, "programType": 3, "pdtAddress": "0x5000",
     "hypertextAddress": "0x6000", "tdtType": 4, "tdtLength": 40, "parameterBase": "0x3000",
     "dataStart": "0x2000", "dataEnd": "0x1000", "infoError": "0x8E0", "driverTexts": ["a", "b", "c", "d"]}]}}]}]})";

class TaskDescriptor : public krt::testing::HomeTest {};

// Returns a copy, so the result stays valid after the view ends. Slot 3, layer 0 matches kBench,
// where the layer key is left out.
bench::TaskDescriptor DescriptorOf(Bench& b, uint16_t task) {
  return b.View(0, [&](const bench::Board* bd) { return bd->ModuleAt(3, 0)->cpu->tasks.at(task).descriptor; });
}

TEST_F(TaskDescriptor, BenchFileKeysWithTheirDefaults) {
  std::string error;
  auto b = Bench::FromText(kBench, "/x/t.json", &error);
  ASSERT_NE(b, nullptr) << error;
  EXPECT_EQ(DescriptorOf(*b, 1), bench::TaskDescriptor{});
  const bench::TaskDescriptor d = DescriptorOf(*b, 2);
  EXPECT_EQ(d.pdtType, 2);
  EXPECT_EQ(d.headSize, 0x30);
  // "1000:0010" is two hexadecimal halves: 0x1000 in the upper 16 bits and 0x0010 in the lower
  // give 0x10000010. A plain number is taken as it is.
  EXPECT_EQ(d.procedures, (std::vector<uint32_t>{0x10000010u, 0x80001000u}));
  EXPECT_EQ(d.processor, 6);
  EXPECT_EQ(d.programType, 3);
  EXPECT_EQ(d.hypertextAddress, 0x6000u);
  EXPECT_EQ(d.tdtLength, 40);
  EXPECT_EQ(d.parameterBase, 0x3000u);
  EXPECT_EQ(d.dataEnd, std::optional<uint32_t>(0x1000u));
  EXPECT_EQ(d.infoError, 0x8E0);
  EXPECT_EQ(d.driverTexts, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(TaskDescriptor, RefusedValuesNameTheirPlace) {
  // In "10000:10" the half is hexadecimal too: 0x10000 is 65536, one more than 16 bits hold.
  struct Case {
    const char* task;
    const char* where;
  } cases[] = {
      {R"({"task": 1, "headSize": 8})", "/tasks/0/headSize: the PDT head"},
      {R"({"task": 1, "procedures": ["zz:10"]})", "/tasks/0/procedures/0: \"0xzz\" is not a number"},
      {R"({"task": 1, "procedures": ["10000:10"]})", "/tasks/0/procedures/0: the number 65536 is larger"},
      {R"({"task": 1, "processor": 256})", "/tasks/0/processor: the number 256 is larger than 255"},
      {R"({"task": 1, "driverTexts": ["a", "b", "c", "d", "e"]})", "/tasks/0/driverTexts: a list of up to four"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [{"slot": 3, "kind": "ORB-P11", "cpu": {"tasks": [)") +
                             c.task + "]}}]}]}";
    std::string error;
    EXPECT_EQ(Bench::FromText(text, "/x/t.json", &error), nullptr) << c.task;
    EXPECT_NE(error.find(std::string("/boards/0/modules/0/cpu") + c.where), std::string::npos) << error;
  }
}

TEST_F(TaskDescriptor, DurableStateKeepsIt) {
  std::string error;
  auto writer = Bench::FromText(kBench, "/x/t.json", &error);
  auto reader = Bench::FromText(kBench, "/x/t.json", &error);
  ASSERT_NE(writer, nullptr) << error;
  // A change of the board writes its state; the other object reads the tasks from it.
  ASSERT_EQ(writer->Change(0, [](bench::Board& b) -> bench::Code {
    // One list grows and one optional value goes away: a reader that fell back on the bench file
    // would still show two procedures and a dataEnd of 0x1000.
    bench::Task& t = b.ModuleAt(3, 0)->cpu->tasks.at(2);
    t.descriptor.procedures.push_back(0x12345678u);
    t.descriptor.dataEnd.reset();
    return 0;
  }), 0);
  bench::TaskDescriptor expected = DescriptorOf(*writer, 2);
  // Two procedures from the file and the one added; this proves the change took place before the
  // two objects are compared.
  EXPECT_EQ(expected.procedures.size(), 3u);
  EXPECT_EQ(DescriptorOf(*reader, 2), expected);
  EXPECT_EQ(DescriptorOf(*reader, 1), bench::TaskDescriptor{});
}

}  // namespace
