// The T-N02 and T-N03 tests: one procedure on the Ethernet port's tests (chk/cpu/eth.h).
#include "tn.h"

#include <iterator>

#include "chk/report.h"
#include "eth.h"

namespace lan {
namespace {

constexpr chk::TstKey kKeys[] = {{"Leak", 0.1}};
constexpr WORD kConversion = 100;
constexpr DWORD kResultNoWindow = 16;

// Runs the shared procedure inside chk::RunProcedure; only the tolerance file differs between
// callers. The lambda captures s by reference, so s has to outlive the call.
DWORD TestTNModule(TestParams* p, const char* tstFile) {
  eth::EthState s(p);
  const eth::EthVariant& v = eth::kLanVariant;
  chk::FrameSetup setup;
  setup.tstFile = tstFile;
  setup.keys = kKeys;
  setup.keyCount = std::size(kKeys);
  setup.readAdcOffset = true;
  return chk::RunProcedure(s, setup, [&] {
    s.PacketTestPossible = true;
    // 0 lets every test run, 1 ends the run with result 16 before the first section, and 2 costs
    // only the packet test.
    const int attached = eth::EthAttachModules(p);
    if (attached) s.Print("Could not access ETH module %d\n", attached);
    if (attached == 1) throw chk::ProcedureEnded{kResultNoWindow};
    if (attached == 2) {
      s.Print("No packet test possible\n");
      s.PacketTestPossible = false;
    }
    chk::PrintSeparator(p);

    s.BeginSection("Testing transformer...");
    // Transformer and insulation share one section, so an error in either falls under the same
    // verdict.
    eth::TransformerTest(s, v, kConversion);
    eth::InsulationTest(s);
    s.EndSection();

    s.BeginSection("Internal loop-back test...");
    eth::LoopBackTest(s, v);
    s.EndSection();

    if (s.PacketTestPossible) eth::PacketTest(s, v);
    // Needs no partner, so it stays outside the condition and runs even when the packet test is
    // left out.
    eth::MacAddressCheck(s, v);
  });
}

}  // namespace

DWORD TestTN02Module(TestParams* p) { return TestTNModule(p, "tn02.tst"); }
DWORD TestTN03Module(TestParams* p) { return TestTNModule(p, "tn03.tst"); }

}  // namespace lan
