// The bench's side of the process calibrator (bench/calibrator.h): its bench-file block,
// the machines that have one, and its server.
#pragma once

#include <nlohmann/json.hpp>

#include "adapter_internal.h"

namespace bench {

class Bench;
struct MachineSettings;

constexpr double kDefaultRoomCelsius = 22.6;

// The top-level "calibrator" block and "roomCelsius" of a bench file.
void ReadCalibrator(const nlohmann::json& doc, const AdapterFail& fail, MachineSettings& settings);
// What a bench's file said of them, kept while the bench lives.
void NoteBenchCalibrator(const Bench* bench, const MachineSettings& settings);
void ForgetBenchCalibrator(const Bench* bench);
// Stops the calibrator of the previous bench and serves that of `bench` (nullptr: none).
void ServeCalibrator(Bench* bench);

}  // namespace bench
