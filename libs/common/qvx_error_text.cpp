// The older-family driver error texts, by class and code.
#include "qvx_error_text.h"

#include <cstring>

namespace {

// Maps a driver error, split into class and code, to a fixed English text. Each supported class
// has its own table of code and text pairs; FindClass picks the table, ErrorText searches it for
// the code, and qvx_error_text copies the result into the caller's buffer. Driver result 0x0112,
// for example, is class 1 and code 18, which gives "Memory allocation error on the board". The
// tables are constant and the lookup keeps no state, so calls need no order.
struct Entry {
  BYTE code;
  const char* text;
};

// Codes have gaps, here 10, 12, 13 and 17, so entries are found by comparing the code and not by
// using it as an index. A code in a gap gets the class's unknown-code text.
const Entry kClass0[] = {
    {0, "No error"},
    {1, "TBF error: TBF did not become low while trying to send"},
    {2, "RBF error: RBF did not become high while trying to receive"},
    {3, "Plausibility checking failed"},
    {4, "DLP timeout at the beginning of a macro command"},
    {5, "RBF error: RBF was high at the beginning of a macro command"},
    {6, "DLM could not be set low"},
    {7, "DLM could not be set high"},
    {8, "DLP could not be set low"},
    {9, "DLP could not be set high"},
    {11, "Reset error: TBF stayed high after a hard-reset"},
    {14, "Reset error: TBF stayed low after a hard-reset"},
    {15, "DLP was high while trying to receive"},
    {16, "DLP was high while trying to send"},
    {18, "Board does not react"},
    {19, "RBF was not high when a hardware interrupt occured"},
    {20, "TBF was high when a hardware interrupt occured"},
    {21, "Error when sending the first word of a macro command"},
    {22, "Serial communication error"},
};

// Codes mean something only together with their class: 17 is a missing program file here, but an
// excessive return length in class 2 and a message overflow in class 4.
const Entry kClass1[] = {
    {0, "No error"},
    {1, "MINI operating system is not active"},
    {2, "ROM operating system could not be activated"},
    {3, "RAM operating system file not found"},
    {4, "RAM operating system file: reading error"},
    {5, "RAM operating system file: error during opening/closing"},
    {6, "RAM operating system could not be activated"},
    {17, "Program file not found"},
    {18, "Memory allocation error on the board"},
    {19, "Not enough memory on the board"},
    {20, "Program file: reading error"},
    {21, "Program file: error during opening/closing"},
    {22, "Wrong linker signature"},
    {23, "Board cannot be initialized"},
    {24, "Debug table cannot be created"},
    {32, "No module found"},
    {33, "Module does not need any initialization"},
    {34, "Module was not initialized because of the EEPROM configuration"},
    {35, "Initialization routine is not implemented"},
    {64, "Boot error: address cannot be set"},
    {65, "Boot error: access mode 'WORD' is not possible"},
    {66, "Boot error: wrong access mode"},
    {67, "Boot error: unknown error in access mode"},
    {68, "Boot error: error when writing/starting the Zox"},
    {69, "Boot error: error when resetting the instruction pointer"},
};

// Code 0 reads "No error" here too, so a result such as 0x0200 is described as no error although
// its class byte is not zero.
const Entry kClass2[] = {
    {0, "No error"},
    {1, "Card number is invalid"},
    {2, "Base address is invalid"},
    {3, "Operating mode is invalid"},
    {4, "Interrupt channel is invalid"},
    {5, "DMA Channel is invalid"},
    {6, "The library has not been initialized"},
    {7, "Program type and installation flags do not agree"},
    {16, "Invalid parameter (date/time)"},
    {17, "Data return length is greater than allowed"},
    {25, "Parameter number for EEPROM is invalid"},
    {32, "A library function was called before calling 'qvx_bib_startup'"},
    {33, "Call of a QVX-M function for a QVX-2 board"},
    {34, "Call of a QVX-2 function for a QVX-M board"},
    {35, "Call of a function that is not implemented"},
    {36, "Call of a function that is not supported by QVX-2a"},
    {37, "Call of a function that is not supported by QVX-2d"},
    {38, "Parameter #1 is wrong"},
    {39, "Parameter #2 is wrong"},
    {40, "Parameter #3 is wrong"},
    {41, "No support by selected card"},
    {48, "Maximum macro command length has exceeded"},
    {49, "Maximum macro command return length has exceeded"},
    {50, "Data length has been exceeded (send)"},
    {51, "Data length has been exceeded (receive)"},
    {54, "Macro command is unknown"},
    {64, "'qvx_call_func': 'outsize' is invalid"},
    {65, "'qvx_call_func': 'insize' is invalid"},
    {66, "'qvx_call_func': function of a task does not exist"},
    {67, "'qvx_call_func': DDT not created"},
    {68, "'qvx_call_func': unknown error"},
    {128, "Attention: The year 2080 will be returned as 80"},
};

// Codes 1 to 3 carry the same texts as in class 0, but from 14 on the two part: 14 is a reset
// error there and a service request without RBF here.
const Entry kClass4[] = {
    {0, "No error"},
    {1, "TBF error: TBF did not become low while trying to send"},
    {2, "RBF error: RBF did not become high while trying to receive"},
    {3, "Plausibility checking failed"},
    {14, "Service request without RBF"},
    {15, "Service request without DLP"},
    {16, "Recursive call of the service routine"},
    {17, "Message overflow in the service routine"},
    {18, "No DLP reset in service routine"},
};

// The TBF and RBF errors sit at 3 and 4 here, not at 1 and 2 as in classes 0 and 4, so entries
// cannot be shared between the tables.
const Entry kClass6[] = {
    {0, "No error"},
    {1, "The card number is invalid"},
    {2, "Address conflict or defective board"},
    {3, "TBF error: TBF did not become low while trying to send"},
    {4, "RBF error: RBF did not become high while trying to receive"},
    {5, "Device can not be generated"},
    {6, "The library has not been initialized"},
    {7, "The channel number is invalid"},
    {8, "QVX-2a board does not have single-ended inputs"},
    {9, "An incorrect analog input channel number was specified"},
    {10, "An incorrect analog output channel number was specified"},
    {11, "An incorrect number was specified for a digital input"},
    {12, "An incorrect number was specified for a digital output"},
    {13, "An incorrect number was specified for a differential input"},
    {14, "'qv2_get_data' cannot be used for the specified channel"},
    {15, "'qv2_set_data' cannot be used for the specified channel"},
    {18, "The specified voltage range cannot be set"},
    {19, "QVX-2d: The range for differential inputs must be +/-10V"},
    {20, "QVX-2a: The range for differential inputs must be +/-5V"},
    {21, "QVX-2d: The range for single-ended inputs must be +/-10V"},
    {22, "QVX-2a: The range for analog outputs must be +/-5V"},
    {23, "QVX-2d: The range for analog outputs must be +/-10V"},
    {24, "Unknown version number"},
    {25, "The specified mask flag cannot be used"},
    {26, "'qv2_get_device_state' cannot be used for the specified channel"},
    {27, "A timeout occured while measurement with 'autowait'"},
    {28, "Timer B overflow"},
    {29, "The hardware is used by another channel"},
    {30, "No valid measurement result is ready yet"},
    {31, "The hardware for the channel has not been reserved yet"},
    {32, "Handle is invalid"},
};

// The text of code 1 is the longest in all the tables: its 78 characters and the terminator make
// up the 79 bytes of kQvxErrorTextSize. A longer text in any table needs that constant raised as
// well.
const Entry kClass7[] = {
    {0, "No error"},
    {1, "System error occured. The code of 'GetLastError()' is in <Struct>.System.error"},
    {2, "Error in driver"},
};

// The one table without an entry for code 0: class 8 with code 0 gives the unknown-code text, not
// "No error". Code 255 is the highest a BYTE can hold.
const Entry kClass8[] = {
    {1, "Driver could not be opened"},
    {2, "Wrong return length"},
    {3, "SRQ thread could not be created"},
    {4, "SRQ event could not be activated"},
    {5, "SRQ hold request could not be installed"},
    {6, "SRQ thread: priority could not be increased"},
    {7, "User service thread could not be activated"},
    {8, "SRQ synchronisation: event could not be opened"},
    {9, "SRQ synchronisation: event could not be set"},
    {10, "SRQ synchronisation: event could not be reset"},
    {11, "Process buffer could not be allocated"},
    {12, "Process buffer could not be freed"},
    {13, "Process could not be connected"},
    {14, "SRQ thread could not be stopped"},
    {16, "Wrong parameter when reading/writing"},
    {17, "Wrong parameter when reading"},
    {18, "Wrong parameter when writing"},
    {19, "Parameter could not be written"},
    {20, "Parameter type is wrong"},
    {21, "Process ID is invalid"},
    {22, "Protocol buffer could not be read"},
    {23, "Card number is invalid or card is not installed"},
    {24, "Unexpected service request"},
    {25, "Exclusive access denied"},
    {26, "Card locked - access denied"},
    {27, "Interface could not be cleared"},
    {28, "Access to IO port denied"},
    {29, "Service request cancelled"},
    {255, "General driver failure"},
};

// For codes 66 and 67 the text names only the failing service; the detail is in the separate
// diagnosis word, which mdd_diagnosis_text puts into words.
const Entry kClass11[] = {
    {0, "No Error"},
    {1, "Newer Zox version necessary"},
    {64, "Handle invalid"},
    {65, "Used Data Type is wrong"},
    {66, "Error in MDD Service (Diagnosis possible)"},
    {67, "Error in Channel Service (Diagnosis possible)"},
    {68, "Service not available"},
    {69, "MDD not installed"},
    {71, "MDD not started (Diagnosis possible)"},
};

// Apart from 0 the codes start at 132, so result 0x0C84 is class 12, code 132, the first real
// error of this table.
const Entry kClass12[] = {
    {0, "No Error"},
    {132, "Soft-State wrong or another Command is not finished yet"},
    {133, "Used Flash-Eprom is not supported"},
    {134, "Service is wrong"},
    {135, "No Flash-Eprom (cause EEPROM)"},
    {136, "Slot or IC Number is wrong"},
    {137, "Parameter is not aligned"},
    {138, "Address is wrong"},
    {139, "Flash-Eprom is not erased"},
    {140, "Flash-Eprom is not programmable/eraseable (Timeout)"},
};

// A view of one class's entries with their number and the text for codes not listed. It owns
// nothing; its pointers lead to constants that last as long as the program or library is loaded.
struct ClassTable {
  const Entry* entries;
  size_t count;
  const char* unknownCode;
};

// Taking the array by reference lets the compiler deduce N, so the count follows the table when
// entries are added or removed. A plain pointer parameter would lose the length.
template <size_t N>
constexpr ClassTable Table(const Entry (&e)[N], const char* unknownCode) {
  return {e, N, unknownCode};
}

constexpr char kUnknownCode[] = "The error code is unknown";

// Fills table and returns true for a class that has one; otherwise returns false and leaves table
// as it was, so the caller must check the result before reading it.
bool FindClass(BYTE errClass, ClassTable& table) {
  switch (errClass) {
    case 0: table = Table(kClass0, kUnknownCode); return true;
    // Classes 1, 11 and 12 word their unknown-code text differently from the rest, which is why
    // the text travels with the table.
    case 1: table = Table(kClass1, "The errorcode is unknown"); return true;
    case 2: table = Table(kClass2, kUnknownCode); return true;
    case 4: table = Table(kClass4, kUnknownCode); return true;
    case 6: table = Table(kClass6, kUnknownCode); return true;
    case 7: table = Table(kClass7, kUnknownCode); return true;
    case 8: table = Table(kClass8, kUnknownCode); return true;
    case 11: table = Table(kClass11, "The Error Code is unknown"); return true;
    case 12: table = Table(kClass12, "The Error Code is unknown"); return true;
    // Reached by 3, 9, 10 and all classes above 12. Class 5 has no table either, but ErrorText
    // answers it before calling here.
    default: return false;
  }
}

// Always returns a constant text, never null, so the caller can copy it without a check. Whether
// the class is known is settled first, then the code within it.
const char* ErrorText(BYTE errClass, BYTE code) {
  // Class 5 errors carry a message word that only the driver can read.
  if (errClass == 5) return "The error code is invalid; please use 'qvx_get_message'";
  // Left uninitialised: only a successful FindClass gives it values, so the return on the next
  // line has to come before the search.
  ClassTable table;
  if (!FindClass(errClass, table)) return "Error class is unknown";
  // The first match wins, so a code entered twice in one table would show only its earlier text.
  for (size_t i = 0; i < table.count; ++i)
    if (table.entries[i].code == code) return table.entries[i].text;
  return table.unknownCode;
}

}  // namespace

void qvx_error_text(char* buffer, BYTE errClass, BYTE code) {
  const char* text = ErrorText(errClass, code);
  // The added 1 copies the terminator too. Bytes of the buffer behind it stay unchanged, and the
  // buffer's size is not checked here.
  std::memcpy(buffer, text, std::strlen(text) + 1);
}
