// The INS file rewritten as the INF text of a flash installation: every file that a line
// brings into the flash is followed by its flash address and length, and each ORBLOADMDD
// line becomes the MDD programs (dependencies first) picked by their signatures.
#include <afxwin.h>

#include <memory>
#include <string>
#include <vector>

#include "flash_calls.h"
#include "flash_format.h"
#include "flash_installer.h"
#include "win32/format.h"

namespace {

constexpr char kLoadMdd[] = "ORBLOADMDD";
constexpr char kMessageFile[] = "MT_MSG.EXE";
// Longest folder text taken from the path calls; the buffer has one byte more for the terminator.
constexpr DWORD kPathBuffer = 4999;

// The returned function keeps a reference to the file, so the file must outlive it. Each call
// moves the file position. It returns the number of bytes really read, which is less than asked at
// the end of the file and 0 for an offset beyond it.
flashformat::ReadAt Reader(CFile& file) {
  return [&file](uint32_t offset, void* out, size_t length) -> size_t {
    if (offset > file.GetLength()) return 0;
    file.Seek(LONG(offset), CFile::begin);
    size_t done = 0;
    while (done < length) {
      UINT r = file.Read(static_cast<char*>(out) + done, UINT(length - done));
      if (r == 0) break;
      done += r;
    }
    return done;
  };
}

// A null or empty folder gives the bare name, which Windows then looks up in the current
// directory.
CString InFolder(const char* folder, const char* name) {
  return folder && *folder ? CString(folder) + "\\" + name : CString(name);
}

// The search's results: a folder attempt failed (the next folder is tried), or a program
// of a complete chain failed to be written (the conversion ends).
enum Outcome : WORD { kEmitted = 0, kNoProgram = 1, kNotOpened = 519, kWriteFailed = 0xFFFF };

}  // namespace

// One folder's attempt for one ORBLOADMDD program: the whole chain is found and opened
// first, then emitted, so that a folder that cannot supply it leaves nothing behind.
struct MddSearch {
  // The file stays open from the search until Emit, and its sharing mode keeps others from opening
  // it for writing meanwhile, so the length and bytes emitted belong to the program that was
  // found.
  struct Entry {
    WORD number;
    CString name;
    std::unique_ptr<CFile> file;
  };

  CFlashInstaller& in;
  const char* folder;
  DWORD slot, layer;
  std::vector<Entry> chain;
  std::vector<WORD> path;  // programs being resolved, to stop a dependency cycle

  // Adds the program to the chain after its dependencies, depth first: if 5 needs 6, the chain
  // becomes 6, 5. kEmitted here means only that the chain is complete; nothing is written yet. A
  // failure leaves entries in chain and path, so a search object serves for one attempt and is
  // then dropped.
  WORD Resolve(WORD number) {
    // The message program is taken by its fixed file name, without a header or signature check.
    if (number == flashformat::kMessageProgram) {
      auto file = std::make_unique<CFile>();
      if (!file->Open(InFolder(folder, kMessageFile), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return kNotOpened;
      chain.push_back({number, kMessageFile, std::move(file)});
      return kEmitted;
    }
    // A number still on the path depends on itself through others; without this stop the recursion
    // would not end.
    for (WORD p : path)
      if (p == number) return kNoProgram;

    // A module that does not answer is no failure of the search: the pending driver error is
    // cleared and MddAccepts is told through hasModule. The id is stored low byte first, so the
    // bytes 0x34 0x12 give 0x1234.
    BYTE idBytes[2] = {};
    BYTE record[12] = {};
    bool hasModule =
        flashcall::orb_read_eeprom(WORD(in.board), WORD(slot), WORD(layer), 14, 2, idBytes) == 0 &&
        WORD(flashcall::orb_get_module_info(WORD(in.board), WORD(slot), WORD(layer), record)) == 0;
    if (!hasModule) flashcall::orb_clear_error();
    const WORD id = WORD(idBytes[0] | idBytes[1] << 8);
    const BYTE version = record[6];

    CString accepted;
    flashformat::MddProgram program;
    WIN32_FIND_DATAA found;
    // The first accepted file in the order of the directory listing wins. Files that cannot be
    // opened, have no valid header or carry another program number are passed over.
    HANDLE find = FindFirstFileA(InFolder(folder, "*.exe"), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        CFile file;
        if (!file.Open(InFolder(folder, found.cFileName), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
          continue;
        flashformat::ReadAt read = Reader(file);
        uint32_t versionsAt = 0, dependenciesAt = 0;
        // Each candidate is read into the same program variable, so leaving the loop at the
        // accepted file keeps that file's dependency list for the recursion below.
        if (!flashformat::ReadMddHeader(read, &program, &versionsAt, &dependenciesAt) || program.number != number)
          continue;
        if (flashformat::MddAccepts(read, versionsAt, dependenciesAt, hasModule, id, version, &program)) {
          accepted = found.cFileName;
          break;
        }
      } while (FindNextFileA(find, &found));
      FindClose(find);
    }
    if (accepted.IsEmpty()) return kNoProgram;

    // The number goes on the path before the dependencies are resolved and comes off after them,
    // so the cycle check sees exactly the programs still in progress.
    path.push_back(number);
    for (WORD dependency : program.dependencies)
      if (WORD r = Resolve(dependency)) return r;
    path.pop_back();

    auto file = std::make_unique<CFile>();
    if (!file->Open(InFolder(folder, accepted), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) {
      // The candidate was closed at the end of its loop pass and is opened again for the chain.
      // Whether a failure is shown or not, ProcessIns goes on with the next folder.
      if (!in.showErrors) return kNotOpened;
      AfxMessageBox("Error!\r\nWrong INS file command 'ORBLOADMDD'.\r\nPlease check syntax of INS file and try again.",
                    MB_ICONSTOP | MB_OK);
      return kNoProgram;
    }
    chain.push_back({number, accepted, std::move(file)});
    return kEmitted;
  }

  // The three INF lines of each program of the chain, and with write its bytes.
  WORD Emit(DWORD* address, DWORD write) {
    for (Entry& e : chain) {
      const DWORD length = e.file->GetLength();
      CString lines = w32::Format("ORBLOADMDD SLOT=%hx LAYER=%hx PROGNO=%hx\n", WORD(slot), WORD(layer), e.number).c_str();
      // Only the bare file name goes into the INF text, not the folder it was found in.
      lines += "'FLASH FILE=\"" + e.name + "\"\n";
      lines += w32::Format("'FLASH %.8lX %.8lX\n", *address, length).c_str();
      in.infFile.file.Write(lines.GetString(), lines.GetLength());
      // With write 0 only the text is produced, while the addresses advance just as in a real run.
      // A failure here comes after lines were already put out, so another folder must not be
      // tried.
      if (write && in.WriteFile(*e.file, *address)) return kWriteFailed;
      *address += length + (length & 1);
    }
    return kEmitted;
  }
};

// Searches one folder only. The result is 0, kNoProgram or kNotOpened, and a write failure is
// returned as 1, the same value as kNoProgram. If the chain cannot be resolved, the address stays
// unchanged and the INF file gets no lines.
WORD CFlashInstaller::FindMdd(const char* folder, DWORD slot, DWORD layer, DWORD number, DWORD* address, DWORD write) {
  MddSearch search{*this, folder, slot, layer, {}, {}};
  if (WORD r = search.Resolve(WORD(number))) return r;
  WORD r = search.Emit(address, write);
  return r == kWriteFailed ? WORD(1) : r;
}

// Both files must be open and the flash layout values set before the call. An error return leaves
// a partly written INF file, and programsSize and infLength then keep their earlier values.
WORD CFlashInstaller::ProcessIns(DWORD write) {
  insFile.file.SeekToBegin();
  // Emptying the file first keeps the tail of a longer earlier text from surviving behind the new
  // one.
  infFile.file.SetLength(0);
  infFile.file.SeekToBegin();
  // Programs start behind the loader and the header. With start sector 2, sector size 0x10000,
  // loader length 0x4000 and header size 0x200 the first address is 0x24200.
  const DWORD first = startSector * flashInfo.sectorSize + loaderLength + headerSize;
  DWORD address = first;

  std::string content;
  {
    char chunk[8192];
    UINT n;
    while ((n = insFile.file.Read(chunk, sizeof chunk)) > 0) content.append(chunk, n);
  }
  auto put = [&](const std::string& text) { infFile.file.Write(text.data(), UINT(text.size())); };

  size_t at = 0;
  while (at < content.size()) {
    size_t end = content.find('\n', at);
    std::string raw = content.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // A last line without a line feed is still handled, and a text that ends with one gives no
    // extra empty line.
    at = end == std::string::npos ? content.size() : end + 1;
    const std::string line = flashformat::NormalizeLine(raw);

    // The ORBLOADMDD line itself is not copied; Emit writes one such line for each program of the
    // chain.
    if (line.rfind(kLoadMdd, 0) == 0) {
      flashformat::LoadMdd v;
      int parsed = flashformat::ParseLoadMdd(line, &v);
      // Result 1 is reported with a box here; other non-zero results end the conversion without
      // one.
      if (parsed == 1) {
        Box("Error!\r\nWrong INS file command 'ORBLOADMDD'.\r\nPlease check syntax of INS file and try again.");
        return FLASH_INS_ERROR;
      }
      if (parsed) return FLASH_INS_ERROR;
      std::vector<char> buffer(kPathBuffer + 1, '\0');
      std::vector<CString> folders;
      // Either path function may be absent, and its folder is then left out. The order in the list
      // is the order of the search.
      if (flashcall::orb_get_mdd_path) {
        flashcall::orb_get_mdd_path(buffer.data());
        buffer[kPathBuffer] = '\0';
        folders.emplace_back(buffer.data());
      }
      if (flashcall::GetMddPath) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        flashcall::GetMddPath(buffer.data());
        buffer[kPathBuffer] = '\0';
        folders.emplace_back(buffer.data());
      }
      folders.emplace_back("");  // the current directory: the INS file's folder
      bool done = false;
      for (const CString& folder : folders) {
        // A fresh search for each folder drops a half-found chain together with its open files.
        // Resolve failing moves on to the next folder, but Emit failing ends the conversion, since
        // text and perhaps flash bytes are already out.
        MddSearch search{*this, folder.GetString(), v.slot, v.layer, {}, {}};
        if (search.Resolve(WORD(v.program)) != kEmitted) continue;
        if (search.Emit(&address, write) != kEmitted) return FLASH_FILE_ERROR;
        done = true;
        break;
      }
      if (!done) {
        Box(CString("Error!\r\nWrong INS file command: ") + line.c_str() +
            "\r\nUnable to find fitting MDD for this module.");
        return FLASH_FILE_ERROR;
      }
      continue;
    }

    const char* keyword = line.rfind("ORBINST", 0) == 0        ? "ORBINST"
                          : line.rfind("ORBFLASHFILE", 0) == 0 ? "ORBFLASHFILE"
                                                               : nullptr;
    // Lines other than ORBLOADMDD are copied in their normalized form. The copy comes before the
    // file check, so the 'FLASH line follows directly behind its command.
    put(line + "\n");
    if (!keyword) continue;
    std::string name;
    if (!flashformat::ParseFileName(line, &name)) {
      Box(CString("Error!\r\nWrong INS file command '") + keyword + "'.\r\nPlease check syntax of INS file and try again.");
      return FLASH_INS_ERROR;
    }
    CFile file;
    if (!file.Open(name.c_str(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) {
      Box(CString("Error!\r\nUnable to open ") + keyword + " file '" + name.c_str() + "'");
      return FLASH_FILE_ERROR;
    }
    const DWORD length = file.GetLength();
    if (write && WriteFile(file, address)) return FLASH_INS_ERROR;
    put(w32::Format("'FLASH %.8lX %.8lX\n", address, length));
    // An odd length is rounded up for the next address while the line keeps the true length:
    // 0x1235 bytes move the address by 0x1236.
    address += length + (length & 1);
  }

  // The size includes the filler bytes after files of odd length.
  programsSize = address - first;
  infFile.file.Flush();
  infLength = infFile.file.GetLength();
  // The INF text is brought to an even length too: 0x2F3 bytes get one zero byte, and infLength
  // becomes 0x2F4, counting it.
  if (infLength & 1) {
    infFile.file.SeekToEnd();
    const char zero = 0;
    infFile.file.Write(&zero, 1);
    ++infLength;
  }
  return FLASH_OK;
}
