// A task's descriptor in the durable state: written only when it is not the default one,
// read back field by field (what is missing keeps its default).
#pragma once

#include <nlohmann/json.hpp>

#include "bench/bench.h"

namespace bench {

// Converts a TaskDescriptor to a JSON object and back, one key per field. TaskDescriptorFrom looks
// up the names that TaskDescriptorState writes, so a new field has to go into both under the same
// key. The task functions in state.cpp use the pair for a task's "descriptor" entry.
inline nlohmann::json TaskDescriptorState(const TaskDescriptor& d) {
  nlohmann::json j = {{"pdtType", d.pdtType},
                      {"headSize", d.headSize},
                      {"procedures", d.procedures},
                      {"processor", d.processor},
                      {"coprocessor", d.coprocessor},
                      {"language", d.language},
                      {"programType", d.programType},
                      {"pdtAddress", d.pdtAddress},
                      {"hypertextAddress", d.hypertextAddress},
                      {"tdtType", d.tdtType},
                      {"tdtLength", d.tdtLength},
                      {"parameterBase", d.parameterBase},
                      {"dataStart", d.dataStart},
                      {"infoError", d.infoError},
                      {"driverTexts", d.driverTexts}};
  // The test asks whether there is a value, not whether it is non-zero: a dataEnd of 0 is written,
  // and a missing key means none.
  if (d.dataEnd) j["dataEnd"] = *d.dataEnd;
  return j;
}

// A value of the wrong type throws from here, which ends the load in ApplyState's catch.
inline TaskDescriptor TaskDescriptorFrom(const nlohmann::json& j) {
  TaskDescriptor d;
  // value() throws on anything but an object, so other shapes return the default descriptor early.
  if (!j.is_object()) return d;
  d.pdtType = j.value("pdtType", d.pdtType);
  d.headSize = j.value("headSize", d.headSize);
  d.procedures = j.value("procedures", d.procedures);
  d.processor = j.value("processor", d.processor);
  d.coprocessor = j.value("coprocessor", d.coprocessor);
  d.language = j.value("language", d.language);
  d.programType = j.value("programType", d.programType);
  d.pdtAddress = j.value("pdtAddress", d.pdtAddress);
  d.hypertextAddress = j.value("hypertextAddress", d.hypertextAddress);
  d.tdtType = j.value("tdtType", d.tdtType);
  d.tdtLength = j.value("tdtLength", d.tdtLength);
  d.parameterBase = j.value("parameterBase", d.parameterBase);
  d.dataStart = j.value("dataStart", d.dataStart);
  if (j.contains("dataEnd")) d.dataEnd = j["dataEnd"].get<uint32_t>();
  d.infoError = j.value("infoError", d.infoError);
  d.driverTexts = j.value("driverTexts", d.driverTexts);
  return d;
}

}  // namespace bench
