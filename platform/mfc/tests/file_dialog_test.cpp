// CFileDialog over the common file dialogs, answered by the test's responder.
#include <afxdlgs.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/home.h"
#include "testing/ui_driver.h"

namespace {

using Filters = std::vector<std::pair<std::string, std::string>>;

class FileDialogTest : public krt::testing::HomeTest {};

TEST_F(FileDialogTest, FilterNameFlagsAndTheChosenPath) {
  krt::testing::FileDialogResponder files;
  // The answer is queued before DoModal, which takes it in place of a user's choice. Folder and
  // file name both hold an extra dot, and only the name's last one counts: "plant.old.chf" gives
  // the title "plant.old" and the extension "chf".
  files.Answer("C:\\data.v2\\plant.old.chf");
  CFileDialog save(FALSE, nullptr, "*.chf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                   "Quorva Channel File (*.chf)|*.chf|All (*.*)|*.*||");
  ASSERT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), "C:\\data.v2\\plant.old.chf");
  EXPECT_EQ(save.GetFileName(), "plant.old.chf");
  EXPECT_EQ(save.GetFileTitle(), "plant.old");
  EXPECT_EQ(save.GetFileExt(), "chf");
  ASSERT_EQ(files.Count(), 1u);
  const auto q = files.Questions()[0];
  EXPECT_TRUE(q.request.save);
  EXPECT_EQ(q.request.initialName, "*.chf");
  // The filter string is cut at the bars into pairs of name and pattern; the closing double bar
  // adds no empty pair.
  EXPECT_EQ(q.request.filters, (Filters{{"Quorva Channel File (*.chf)", "*.chf"}, {"All (*.*)", "*.*"}}));
  // Masked, so that other flags the dialog may carry don't matter.
  EXPECT_EQ(q.flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));

  // An open dialog, cancelled; without a name or filter; the default extension is added.
  CFileDialog open(TRUE);
  // The one queued answer is used up, so this dialog is cancelled, yet it is still recorded as
  // question 1.
  EXPECT_EQ(open.DoModal(), IDCANCEL);
  EXPECT_FALSE(files.Questions()[1].request.save);
  EXPECT_TRUE(files.Questions()[1].request.filters.empty());
  files.Answer("C:\\notes");
  CFileDialog typed(FALSE, "txt");
  ASSERT_EQ(typed.DoModal(), IDOK);
  EXPECT_EQ(typed.GetPathName(), "C:\\notes.txt");
  EXPECT_EQ(typed.GetFileExt(), "txt");
}

}  // namespace
