// The pin view page, carrier side: the layouts of the carriers' connectors, their labels,
// the pin maps of the module positions, the clicks on pins and the info box.
#include <afxwin.h>

#include <cmath>

#include "pin_view.h"
#include "pin_view_resource.h"

namespace {

// The whole number nearest to x, halves going up.
int nearest(double x) { return int(std::floor(x + 0.5)); }

constexpr int kCaptions[] = {IDC_CAPTION_1, IDC_CAPTION_2, IDC_CAPTION_3,
                             IDC_CAPTION_4, IDC_CAPTION_5, IDC_CAPTION_6};
// Measured from the top of the page, not from the group box, so this row of captions stays put
// when the group box moves.
constexpr int kCaptionY = 70;
constexpr int kCaptionHeight = 20;
constexpr COLORREF kRed = RGB(255, 0, 0);

// Each row owns 32 consecutive ids, even where a layout shows fewer columns. Layouts that write
// ids as numbers, such as 8132 for row 1, agree with this only while IDC_PIN_FIRST is 8100.
int PinId(int row, int column) { return IDC_PIN_FIRST + 32 * row + column; }

// The group box's rectangle and the pin grid derived from it.
struct Grid {
  int L = 0, T = 0, W = 0, H = 0;
  int w = 0;   // pin width
  int g = 0;   // gap between rows
  int h = 0;   // pin height
  int RowY(int row) const { return T + (row + 1) * g + row * h; }
};

// widthLess is the width kept free for margins and gaps, and stepFraction is the share of the box
// height that sets the row size. A box of 990 by 220 with 30, 32 and 3/22 gives w = 960 / 32 = 30,
// h0 = 30, g = 20 and h = 34. Rows then start at T + 20, T + 74 and so on, and the fourth ends at
// T + 216, just inside the box.
Grid MakeGrid(const CRect& group, int widthLess, int columns, double stepFraction) {
  Grid grid;
  grid.L = group.left;
  grid.T = group.top;
  grid.W = group.Width();
  grid.H = group.Height();
  grid.w = nearest((grid.W - widthLess) * (1.0 / columns));
  const int h0 = nearest(grid.H * stepFraction);
  grid.g = nearest(h0 * (2.0 / 3));
  grid.h = h0 + 4;
  return grid;
}

// The ORB-238's label of row r, column c: the module position whose connector the pin
// belongs to (5 for the CPU's connector 5) and the pin's number there.
struct Orb238Pin {
  int position;
  int pin;
};
// Within a block, numbers rise from the bottom row upwards and then column by column: c = 0 gives
// pins 4, 3, 2, 1 for r = 0 to 3. Position 3 is split, with pins 1 to 20 in columns 10 to 14 and
// pins 21 to 40 in columns 26 to 30. Columns 15 and 31 carry connector 5 and must be tested before
// the c <= 25 case, which would otherwise take column 15.
Orb238Pin Orb238Label(int r, int c) {
  static constexpr int kConnector5[4][2] = {{4, 9}, {3, 8}, {2, 6}, {1, 5}};
  if (c <= 9) return {2, 4 * (c + 1) - r};
  if (c <= 14) return {3, 4 * (c - 9) - r};
  if (c == 15 || c == 31) return {5, kConnector5[r][c == 31 ? 1 : 0]};
  if (c <= 25) return {4, 4 * (c - 15) - r};
  return {3, 4 * (c - 25) + 20 - r};
}

// ORB-1536 positions 1 to 3: the connector-1 pin of standard pins 1 to 20 per position.
constexpr int kOrb1536Connector1[20][3] = {
    {20, 35, 28}, {41, 13, 49}, {62, 34, 6},  {19, 55, 27}, {40, 12, 48}, {61, 33, 5},  {18, 54, 26},
    {39, 11, 47}, {60, 32, 4},  {17, 53, 25}, {38, 10, 46}, {59, 31, 3},  {16, 52, 24}, {37, 9, 45},
    {58, 30, 2},  {15, 51, 23}, {36, 8, 44},  {57, 29, 1},  {14, 50, 22}, {56, 7, 43},
};

// The button of connector-1 pin n (1 to 62) on ORB-1536 positions 1 to 3: row 2 holds
// pins 21 and 20 down to 1, row 3 pins 42 and 41 down to 22, row 4 pins 62 down to 43.
int Orb1536Connector1Id(int n) {
  // The ids run against the pin numbers: pin 20 is 8165, pin 1 is 8184, pin 41 is 8186 and pin 62
  // is 8206. The final return does not check its range, so n must lie between 1 and 62.
  if (n == 21) return 8164;
  if (n >= 1 && n <= 20) return 8164 + 21 - n;
  if (n == 42) return 8185;
  if (n >= 22 && n <= 41) return 8185 + 42 - n;
  return 8206 + 62 - n;
}

// The second line of the ORB-1536 position 4 to 6 labels: the standard pin by band.
int Orb1536LowerBand(int n, int less) {
  // Bands of 20 connector pins fold onto the same 20 standard pins. With less = 20 the result is
  // 21 to 40: 59, 39 and 19 all give 39. With less = 40 it is 1 to 20, and the same three pins
  // give 19.
  if (n > 40) return n - less;
  if (n >= 21) return n - less + 20;
  return n - less + 40;
}

// The text of a label cut to its first `lines` lines.
CString FirstLines(const CString& text, int lines) {
  // Looks for the newline that ends the last wanted line and cuts before it. A text with fewer
  // newlines comes back whole, so cutting an already short label changes nothing.
  int at = -1;
  for (int i = 0; i < lines; ++i) {
    at = text.Find('\n', at + 1);
    if (at < 0) return text;
  }
  return text.Left(at);
}

// An empty text counts as one line, and a trailing newline adds one.
int LineCount(const CString& text) {
  int lines = 1;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] == '\n') ++lines;
  return lines;
}

}  // namespace

// Creation by run-time class goes through the default constructor, so that one has to stay.
IMPLEMENT_DYNCREATE(CProppageOrbPinView, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageOrbPinView, CPropertyPage)
ON_WM_PAINT()
ON_WM_CTLCOLOR()
ON_CBN_SELCHANGE(IDC_CMB_CHANNEL, OnSelchangeCmbChannel)
ON_CBN_DROPDOWN(IDC_CMB_CHANNEL, OnDropdownCmbChannel)
ON_BN_CLICKED(IDC_RADIO_SE, OnRadioSe)
ON_BN_CLICKED(IDC_RADIO_DIFFERENTIAL, OnRadioDifferential)
#define ORB_PIN_ENTRY(number, index) ON_STN_CLICKED(IDC_PIN_FIRST + index, OnMpin##number)
ORB_PIN_BUTTONS(ORB_PIN_ENTRY)
#undef ORB_PIN_ENTRY
END_MESSAGE_MAP()

#define ORB_PIN_HANDLER(number, index) \
  void CProppageOrbPinView::OnMpin##number() { PinClick(IDC_PIN_FIRST + index); }
ORB_PIN_BUTTONS(ORB_PIN_HANDLER)
#undef ORB_PIN_HANDLER

CProppageOrbPinView::CProppageOrbPinView() : CPropertyPage(IDD_PROPPAGE_PIN_VIEW) {}

CProppageOrbPinView::CProppageOrbPinView(int subType, int boardType, int moduleType, int slot)
    : CPropertyPage(IDD_PROPPAGE_PIN_VIEW), subType(subType), boardType(boardType), slot(slot), moduleType(moduleType) {}

CProppageOrbPinView::CProppageOrbPinView(int subType, int boardType, int moduleType, int slot, int* connections)
    : CProppageOrbPinView(subType, boardType, moduleType, slot) {
  // The caller's array must hold at least kConnections values. They are copied, so it need not
  // outlive the page.
  for (int i = 0; i < kConnections; ++i) connection[i] = connections[i];
}

CProppageOrbPinView::~CProppageOrbPinView() = default;

void CProppageOrbPinView::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PINS_GROUP, pinsGroup);
  DDX_Control(pDX, IDC_CARRIER_PICTURE, pictureStatic);
  DDX_Control(pDX, IDC_CMB_CHANNEL, channelCombo);
  // Ties connectorChoice to the zero-based index of the checked button in the radio group that
  // starts here: 0 for IDC_RADIO_SE. Code that changes the member must call UpdateData(FALSE) to
  // move the mark.
  DDX_Radio(pDX, IDC_RADIO_SE, connectorChoice);
}

BOOL CProppageOrbPinView::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the control members. The combo box and the
  // picture can't be used before it.
  CPropertyPage::OnInitDialog();
  lastPin = -1;
  connectorChoice = 0;
  UpdateData(FALSE);
  highlightBrush.DeleteObject();
  highlightBrush.CreateSolidBrush(kRed);
  // Captions 5 and 6 are used only by the ORB-1536 layouts, which show them again through Place.
  ShowItem(IDC_CAPTION_5, false);
  ShowItem(IDC_CAPTION_6, false);

  UINT picture = 0;
  // Every branch keeps the same order: place the buttons, write the labels, then fill pinMap.
  // SetStandardvalues further down reads both the map and the labels, so it has to come after
  // them.
  if (boardType == 1536 && slot >= 4) {
    ORB1536_4to6Positions();
    SetORB1536_4to6Texte();
    ORB1536_4To6ToStandard(slot);
    picture = IDB_CARRIER_ORB1536_4TO6;
  } else if (boardType == 1536) {
    ORB1536_1to3Positions();
    SetORB1536_1to3Texte();
    ORB1536_1To3ToStandard(slot);
    ShowItem(IDC_CAPTION_3, false);
    picture = IDB_CARRIER_ORB1536_1TO3;
  } else if (boardType == 243) {
    ORB243Positions();
    SetORB243Texte();
    ORB243DipToStandard();
    picture = IDB_CARRIER_ORB243;
  } else if (boardType == 238 || boardType == 1280) {
    ORB238Positions();
    SetORB238Texte();
    ORB238ToStandard(slot);
    picture = IDB_CARRIER_ORB238;
    HidePinFunction();
  } else if (boardType == 240) {
    ORB240Positions();
    SetORB240Texte();
    ORB240ToStandard(slot);
    const bool upper = slot >= 4;
    SetItemText(IDC_CAPTION_1, upper ? "module 4" : "module 1");
    SetItemText(IDC_CAPTION_2, upper ? "module 5" : "module 2");
    SetItemText(IDC_CAPTION_3, upper ? "module 6" : "module 3");
    picture = IDB_CARRIER_ORB240;
  } else {
    AfxMessageBox("Unknown Boardtype", MB_OK);
    return TRUE;
  }
  // The old bitmap handle must be released before LoadBitmap attaches a new one. The static
  // control only borrows the handle, so the bitmap lives in a member for as long as the control
  // shows it.
  carrierPicture.DeleteObject();
  if (carrierPicture.LoadBitmap(picture)) pictureStatic.SetBitmap(HBITMAP(carrierPicture.GetSafeHandle()));

  // A module beyond position 4 of the ORB-238 (the CPU's position 5) has no channel list.
  if ((boardType == 238 || boardType == 1280) && slot > 4) {
    ShowItem(IDC_CMB_CHANNEL, false);
    ShowItem(IDC_CHANNEL_CAPTION, false);
    return TRUE;
  }
  Fillcombobox();
  SetStandardvalues();
  HidePinFunction();
  return TRUE;
}

// ---- Controls ----

CRect CProppageOrbPinView::ItemRect(int id) {
  // The result is in the page's client coordinates, which MoveWindow expects for child controls. A
  // missing control gives an empty rectangle at 0, 0.
  CRect r(0, 0, 0, 0);
  if (CWnd* item = GetDlgItem(id)) {
    item->GetWindowRect(&r);
    ScreenToClient(&r);
  }
  return r;
}

// Placing also shows the control, so anything that must stay hidden has to be hidden after the
// last Place on its id.
void CProppageOrbPinView::Place(int id, int x, int y, int width, int height) {
  if (CWnd* item = GetDlgItem(id)) {
    item->MoveWindow(x, y, width, height);
    item->ShowWindow(SW_SHOW);
  }
}

void CProppageOrbPinView::ShowItem(int id, bool show) {
  if (CWnd* item = GetDlgItem(id)) item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CProppageOrbPinView::SetItemText(int id, const CString& text) {
  if (CWnd* item = GetDlgItem(id)) item->SetWindowText(text);
}

void CProppageOrbPinView::MakeCaptionFont() {
  CWnd* first = GetDlgItem(IDC_CAPTION_1);
  CFont* font = first ? first->GetFont() : nullptr;
  if (!font) return;
  LOGFONT lf{};
  font->GetLogFont(&lf);
  // A positive height asks for a character cell of 16 units, leading included, whatever size the
  // dialog font had.
  lf.lfHeight = 16;
  captionFont.DeleteObject();
  if (!captionFont.CreateFontIndirect(&lf)) return;
  // SetFont doesn't copy the font. It has to be a member that outlives the captions, not a local
  // of this method.
  for (int id : kCaptions)
    if (CWnd* caption = GetDlgItem(id)) caption->SetFont(&captionFont);
}

// ---- Layouts ----

void CProppageOrbPinView::ORB238Positions() {
  // The 30 units kept free cover the left margin of 2 and the gap of 25 between columns 15 and 16.
  // That gap is also why the captions of the right half start at 27 instead of 2.
  const Grid m = MakeGrid(ItemRect(IDC_PINS_GROUP), 30, 32, 3.0 / 22);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 32; ++c) Place(PinId(r, c), m.L + 2 + c * m.w + (c >= 16 ? 25 : 0), m.RowY(r), m.w, m.h);
  MakeCaptionFont();
  const struct {
    int id;
    const char* text;
    int x, width;
  } captions[] = {
      {IDC_CAPTION_1, "module 2", m.L + 2, 10 * m.w},
      {IDC_CAPTION_2, "module 3", m.L + 10 * m.w + 2, 5 * m.w},
      {IDC_CAPTION_3, "module 4", m.L + 16 * m.w + 27, 10 * m.w},
      {IDC_CAPTION_4, "module 3", m.L + 26 * m.w + 27, 5 * m.w},
  };
  for (const auto& c : captions) {
    Place(c.id, c.x, kCaptionY, c.width, kCaptionHeight);
    SetItemText(c.id, c.text);
  }
}

// Three blocks of ten columns with 15 units between them: column 10 starts at 2 + 10 w + 15, which
// is the 17 in the second caption's position. The ids of columns 30 and 31 exist in each row but
// have no pin here, so they are hidden. OnInitDialog replaces the caption texts according to the
// slot.
void CProppageOrbPinView::ORB240Positions() {
  const Grid m = MakeGrid(ItemRect(IDC_PINS_GROUP), 34, 30, 3.0 / 22);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 30; ++c) Place(PinId(r, c), m.L + 2 + c * m.w + 15 * (c / 10), m.RowY(r), m.w, m.h);
    ShowItem(PinId(r, 30), false);
    ShowItem(PinId(r, 31), false);
  }
  MakeCaptionFont();
  Place(IDC_CAPTION_1, m.L + 2, kCaptionY, 10 * m.w, kCaptionHeight);
  Place(IDC_CAPTION_2, m.L + 10 * m.w + 17, kCaptionY, 10 * m.w, kCaptionHeight);
  Place(IDC_CAPTION_3, m.L + 20 * m.w + 32, kCaptionY, 10 * m.w, kCaptionHeight);
  ShowItem(IDC_CAPTION_4, false);
}

// The 44 pins take consecutive ids 8100 to 8143 in rows of 15, 15 and 14, so PinId's rows of 32
// don't apply to this carrier. The map and label methods repeat the same first ids and must change
// together with this table.
void CProppageOrbPinView::ORB243Positions() {
  const Grid m = MakeGrid(ItemRect(IDC_PINS_GROUP), 30, 15, 3.0 / 17);
  const struct {
    int first, count, x;
  } rows[] = {{8100, 15, m.L + 8}, {8115, 15, m.L + 20}, {8130, 14, m.L + 30}};
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < rows[r].count; ++i) Place(rows[r].first + i, rows[r].x + i * m.w, m.RowY(r), m.w, m.h);
  for (int id = 8144; id <= IDC_PIN_LAST; ++id) ShowItem(id, false);
  MakeCaptionFont();
  for (int id : kCaptions) ShowItem(id, false);
}

void CProppageOrbPinView::ORB1536_4to6Positions() {
  const Grid m = MakeGrid(ItemRect(IDC_PINS_GROUP), 2, 30, 3.0 / 22);
  // The upper two rows move up by 5 and the lower two down by 15, which opens 20 extra units
  // between the connectors for the second caption.
  const int y[4] = {m.T + m.g - 5, m.T + 2 * m.g + m.h - 5, m.T + 3 * m.g + 2 * m.h + 15, m.T + 4 * m.g + 3 * m.h + 15};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 30; ++c) Place(PinId(r, c), m.L + 1 + c * m.w, y[r], m.w, m.h);
    ShowItem(PinId(r, 30), false);
    ShowItem(PinId(r, 31), false);
  }
  MakeCaptionFont();
  // Connector captions start about half a pin left of the group box's centre.
  const int x = m.W / 2 - m.w / 2 + m.L + 1;
  Place(IDC_CAPTION_1, x, m.T + 8, 80, kCaptionHeight);
  SetItemText(IDC_CAPTION_1, "connector 3");
  Place(IDC_CAPTION_2, x, m.T + 2 * (m.g + m.h) + 28, 80, kCaptionHeight);
  SetItemText(IDC_CAPTION_2, "connector 4");
  // Modules run from 6 down to 4, left to right. ORB1536_4To6ToStandard mirrors this with its
  // first column 10 * (6 - slot).
  const struct {
    int id;
    const char* text;
    int x;
  } modules[] = {{IDC_CAPTION_4, "module 6", m.L + 2},
                 {IDC_CAPTION_5, "module 5", m.L + 10 * m.w + 2},
                 {IDC_CAPTION_6, "module 4", m.L + 20 * m.w + 2}};
  for (const auto& c : modules) {
    Place(c.id, c.x, kCaptionY, 10 * m.w, kCaptionHeight);
    SetItemText(c.id, c.text);
  }
  ShowItem(IDC_CAPTION_3, false);
}

void CProppageOrbPinView::ORB1536_1to3Positions() {
  Grid m = MakeGrid(ItemRect(IDC_PINS_GROUP), 2, 30, 1.0 / 9);
  // Rounding the pin width up can make 30 pins wider than the box. For W = 600, 598 / 30 rounds to
  // 20 and needs 602, so w drops to 19 and the remaining 30 units become margins of 15 on each
  // side.
  if (30 * m.w + 2 > m.W) m.w -= 1;
  const int margin = (m.W - 30 * m.w) / 2;
  for (int c = 0; c < 30; ++c) {
    Place(8100 + c, m.L + margin + c * m.w, m.T + m.g, m.w, m.h);
    Place(8132 + c, m.L + margin + c * m.w, m.T + 2 * m.g + m.h - 4, m.w, m.h);
  }
  // Connector 1's three rows re-use ids 8164 to 8225.
  const struct {
    int first, count, x, y;
  } rows[] = {{8164, 21, m.L + 80, m.T + 3 * m.g + 2 * m.h + 15},
              {8185, 21, m.L + 95, m.T + 4 * m.g + 3 * m.h + 8},
              {8206, 20, m.L + 110, m.T + 5 * m.g + 4 * m.h + 4}};
  for (const auto& row : rows)
    for (int i = 0; i < row.count; ++i) Place(row.first + i, row.x + i * m.w, row.y, m.w, m.h);
  // These ids are left over between the rows and after connector 1's last pin, 8225.
  for (int id : {8130, 8131, 8162, 8163, 8226, 8227}) ShowItem(id, false);
  MakeCaptionFont();
  const int x = m.W / 2 - m.w / 2 + m.L + margin;
  Place(IDC_CAPTION_1, x, m.T + 8, 80, kCaptionHeight);
  SetItemText(IDC_CAPTION_1, "connector 2");
  Place(IDC_CAPTION_2, x, m.T + 2 * m.g + 2 * m.h + 24, 80, kCaptionHeight);
  SetItemText(IDC_CAPTION_2, "connector 1");
  const struct {
    int id;
    const char* text;
    int x;
  } modules[] = {{IDC_CAPTION_4, "module 1", m.L + margin},
                 {IDC_CAPTION_5, "module 2", m.L + margin + 10 * m.w},
                 {IDC_CAPTION_6, "module 3", m.L + margin + 20 * m.w}};
  for (const auto& c : modules) {
    Place(c.id, c.x, kCaptionY, 10 * m.w, kCaptionHeight);
    SetItemText(c.id, c.text);
  }
  // The left edges of columns 10 and 20, kept for OnPaint, which draws the lines between the
  // modules from them.
  separatorX1 = m.L + margin + 10 * m.w;
  separatorX2 = m.L + margin + 20 * m.w;
}

// ---- Labels ----

void CProppageOrbPinView::SetORB238Texte() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 32; ++c) {
      // The label is position, letter A and pin, then a running number from 1 to 128. Button r =
      // 0, c = 0 reads "2A4" over "1". PinClick takes the position from the first character and
      // the pin from the third onwards, so this format can't change alone.
      const Orb238Pin label = Orb238Label(r, c);
      CString text;
      text.Format("%dA%d\n%d", label.position, label.pin, 32 * r + c + 1);
      SetItemText(PinId(r, c), text);
    }
}

void CProppageOrbPinView::SetORB240Texte() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 30; ++c) {
      CString text;
      // One line only, unlike the other carriers, which is why SetStandardvalues cuts ORB-240
      // labels to one line. Numbers restart in each block of ten columns, with 4, 3, 2, 1 down the
      // first column.
      text.Format("%d", 4 * (c % 10 + 1) - r);
      SetItemText(PinId(r, c), text);
    }
}

void CProppageOrbPinView::SetORB243Texte() {
  // Connector pins fall from left to right while standard pins rise in steps of three. The second
  // row starts at A30 over 2, and its next button is A29 over 5.
  const struct {
    int first, count, pinTop, standardFirst;
  } rows[] = {{8100, 15, 15, 1}, {8115, 15, 30, 2}, {8130, 14, 44, 3}};
  for (const auto& row : rows)
    for (int i = 0; i < row.count; ++i) {
      CString text;
      text.Format("A%d\n%d", row.pinTop - i, row.standardFirst + 3 * i);
      SetItemText(row.first + i, text);
    }
}

void CProppageOrbPinView::SetORB1536_4to6Texte() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 30; ++c) {
      // Rows 0 and 2 carry the odd connector pins 59 to 1, rows 1 and 3 the even ones 60 to 2. The
      // upper connector leads to standard pins 21 to 40 and the lower one to 1 to 20, hence the 20
      // or 40 passed on.
      const int n = r % 2 == 0 ? 59 - 2 * c : 60 - 2 * c;
      const int standard = Orb1536LowerBand(n, r < 2 ? 20 : 40);
      CString text;
      text.Format(r == 3 && n > 40 ? "%d\n%d" : "A%d\n%d", n, standard);
      SetItemText(PinId(r, c), text);
    }
}

void CProppageOrbPinView::SetORB1536_1to3Texte() {
  CString text;
  // Connector 2: position 10 (s - 1) + j carries standard pins 21 + 2j and 22 + 2j.
  for (int c = 0; c < 30; ++c) {
    text.Format("A%d\n%d", 2 + 2 * c, 22 + 2 * (c % 10));
    SetItemText(PinId(0, c), text);
    text.Format("A%d\n%d", 1 + 2 * c, 21 + 2 * (c % 10));
    SetItemText(PinId(1, c), text);
  }
  // Connector 1: pins 21 and 42 belong to no module position.
  SetItemText(Orb1536Connector1Id(21), "21");
  SetItemText(Orb1536Connector1Id(42), "42");
  for (int p = 1; p <= 20; ++p)
    for (int s = 0; s < 3; ++s) {
      const int n = kOrb1536Connector1[p - 1][s];
      // The table is read by standard pin and position, as in ORB1536_1To3ToStandard, so label and
      // map agree: standard pin 1 of position 2 is connector pin 35, button 8192.
      text.Format("A%d\n%d", n, p);
      SetItemText(Orb1536Connector1Id(n), text);
    }
}

// ---- Pin maps ----

void CProppageOrbPinView::ORB238ToStandard(int slot) {
  // Other slots leave pinMap as it is. For position 5, PinClick works from the button's label
  // instead of the map.
  if (slot < 2 || slot > 4) return;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 32; ++c) {
      const Orb238Pin label = Orb238Label(r, c);
      // Index is the standard pin less one and the value is a button id, with 0 meaning unmapped.
      // Using Orb238Label here keeps the map in step with the visible labels.
      if (label.position == slot) pinMap[label.pin - 1] = PinId(r, c);
    }
}

void CProppageOrbPinView::ORB240ToStandard(int slot) {
  if (slot < 1 || slot > 6) return;
  // Slots 4 to 6 share the button blocks of slots 1 to 3. For slot 5 and pin 6, block is 1 and the
  // button is row 2, column 11, whose label is 4 * 2 - 2 = 6.
  const int block = (slot - 1) % 3;
  for (int p = 1; p <= kPins; ++p) pinMap[p - 1] = PinId(3 - (p - 1) % 4, 10 * block + (p - 1) / 4);
}

void CProppageOrbPinView::ORB243DipToStandard() {
  static constexpr int kRowFirst[3] = {8100, 8115, 8130};
  // Standard pins go round the three rows: 1, 2 and 3 are the first buttons of each row, and pin 4
  // is 8101.
  for (int p = 1; p <= kPins; ++p) pinMap[p - 1] = kRowFirst[(p - 1) % 3] + (p - 1) / 3;
}

void CProppageOrbPinView::ORB1536_4To6ToStandard(int slot) {
  if (slot < 4 || slot > 6) return;
  const int first = 10 * (6 - slot);
  // Each step covers one column of the module's block and four pins, two on each connector. For
  // slot 5, j = 0 puts pins 39, 40, 19 and 20 in column 10, matching the second lines written by
  // SetORB1536_4to6Texte.
  for (int j = 0; j < 10; ++j) {
    pinMap[39 - 2 * j - 1] = PinId(0, first + j);
    pinMap[40 - 2 * j - 1] = PinId(1, first + j);
    pinMap[19 - 2 * j - 1] = PinId(2, first + j);
    pinMap[20 - 2 * j - 1] = PinId(3, first + j);
  }
}

void CProppageOrbPinView::ORB1536_1To3ToStandard(int slot) {
  if (slot < 1 || slot > 3) return;
  for (int j = 0; j < 10; ++j) {
    pinMap[21 + 2 * j - 1] = PinId(1, 10 * (slot - 1) + j);
    pinMap[22 + 2 * j - 1] = PinId(0, 10 * (slot - 1) + j);
  }
  for (int p = 1; p <= 20; ++p) pinMap[p - 1] = Orb1536Connector1Id(kOrb1536Connector1[p - 1][slot - 1]);
}

// Returns the mapped pins to their plain state: no highlight, and no lines beyond the label
// itself. Unmapped pins are left alone.
void CProppageOrbPinView::SetStandardvalues() {
  for (int p = 0; p < kPins; ++p) {
    if (!pinMap[p]) continue;
    pinHighlighted[p] = 0;
    CWnd* button = GetDlgItem(pinMap[p]);
    if (!button) continue;
    CString text;
    button->GetWindowText(text);
    // A text without a newline gives -1 here and stays as it is.
    if (text.Find('\n') >= 1) text = FirstLines(text, boardType == 240 ? 1 : 2);
    // Writing the text, even unchanged, makes the control repaint and ask OnCtlColor for its
    // colour again, so the flag is cleared first.
    button->SetWindowText(text);
  }
}

// The reverse of pinMap: returns the standard pin from 1 up, or 0 for a button that belongs to no
// pin of this module.
int CProppageOrbPinView::SearchMapPos(int id) {
  for (int p = 1; p <= kPins; ++p)
    if (pinMap[p - 1] == id) return p;
  return 0;
}

// ---- Channel display and clicks ----

void CProppageOrbPinView::OnSelchangeCmbChannel() {
  // The box and the old highlights go first, so every early return below leaves a plain display.
  HidePinFunction();
  SetStandardvalues();
  const int selected = channelCombo.GetCurSel();
  if (selected == CB_ERR) return;
  const int item = int(channelCombo.GetItemData(selected));
  // Entries with item data -1 or 0 show no channel. Other values go to DisplayChannel, whose
  // failure is reported.
  if (item == -1) return;
  if (item == 0) {
    SetStandardvalues();
    return;
  }
  if (!DisplayChannel(item)) MessageBox("Wrong module type", "KRT32");
}

void CProppageOrbPinView::OnDropdownCmbChannel() { HidePinFunction(); }

void CProppageOrbPinView::OnRadioSe() { ChooseConnector(0); }

void CProppageOrbPinView::OnRadioDifferential() { ChooseConnector(1); }

void CProppageOrbPinView::ChooseConnector(int choice) {
  connectorChoice = choice;
  UpdateData(FALSE);
  // The list is refilled before the selection is set, so that index 0 refers to the new entries.
  if (moduleType == 36) FillComboTA01();
  channelCombo.SetCurSel(0);
  // SetCurSel sends no CBN_SELCHANGE, so the handler has to be called by hand. PinClick does the
  // same.
  OnSelchangeCmbChannel();
}

void CProppageOrbPinView::HidePinFunction() { ShowItem(IDC_PIN_INFO, false); }

// Shows the function of the clicked pin and marks the pin red, or shows a message if there is
// none. The CPU position has a path of its own that reads the pin from the label; other modules go
// through pinMap and LookUpPin.
void CProppageOrbPinView::PinClick(int id) {
  CString function;
  // The CPU module in position 5 of the ORB-238: its connector-5 pins.
  if ((boardType == 1280 || boardType == 238) && slot == 5) {
    if (moduleType != 11 && moduleType != 12) return;
    CString text;
    if (CWnd* button = GetDlgItem(id)) button->GetWindowText(text);
    int n = 0;
    // Skips the position digit and the letter and stops at the newline, so "5A9" over "32" gives
    // 9.
    for (int i = 2; i < text.GetLength() && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + (text[i] - '0');
    if (moduleType == 11)
      FetchORBP11FunctionText(n, function);
    else
      FetchORBP12FunctionText(n, function);
    HidePinFunction();
    // The lookup used the pin number alone, so a button of another position would show connector
    // 5's function. Clicking "2A4" ends in the message that pin 4 has no function.
    if (text.IsEmpty() || text[0] != '5') function.Empty();
    if (lastPin > 0) {
      CString previous;
      if (CWnd* button = GetDlgItem(lastPin)) {
        button->GetWindowText(previous);
        button->SetWindowText(previous);
      }
      lastPin = -1;
    }
    if (!function.IsEmpty()) {
      // Set before the box is shown, because OnCtlColor finds the red pin of these modules by
      // comparing with lastPin.
      lastPin = id;
      ShowPinFunc(id, -1, function);
      SetItemText(id, text);
    } else {
      CString message;
      message.Format("Pin %d has no function", n);
      ShowPinFunc(-1, 0, message);
    }
    return;
  }

  // Going back to the first entry clears the channel display, so a clicked pin isn't mixed with
  // the highlights of a selected channel.
  channelCombo.SetCurSel(0);
  OnSelchangeCmbChannel();
  if (lastPin > 0) {
    if (int p = SearchMapPos(lastPin)) pinHighlighted[p - 1] = 0;
    if (CWnd* button = GetDlgItem(lastPin)) {
      CString previous;
      button->GetWindowText(previous);
      button->SetWindowText(previous);
    }
  }
  HidePinFunction();
  const int p = SearchMapPos(id);
  // Buttons of the carrier's other modules end here, as the map holds only this slot's pins.
  if (p == 0) {
    ShowPinFunc(-1, 0, "Pin has no function");
    return;
  }
  // Ten pins to a channel, counted from 0: pin 10 gives 0 and pin 23 gives 2.
  int channel = (p - 1) / 10;
  LookUpPin(p, function, channel);
  if (function.IsEmpty()) {
    CString message;
    message.Format("Pin %d has no function", p);
    ShowPinFunc(-1, 0, message);
    return;
  }
  ShowPinFunc(id, channel, function);
  lastPin = id;
  pinHighlighted[p - 1] = 1;
  if (CWnd* button = GetDlgItem(id)) {
    CString text;
    button->GetWindowText(text);
    // The highlight flag was set after ShowPinFunc's redraw, so the button has to be repainted to
    // turn red.
    button->SetWindowText(text);
  }
}

// With id -1 the box holds a plain message at a fixed place and channel is ignored. Otherwise it
// is placed beside the button, and a negative channel leaves out the channel line.
void CProppageOrbPinView::ShowPinFunc(int id, int channel, CString function) {
  CWnd* box = GetDlgItem(IDC_PIN_INFO);
  if (!box) return;
  if (id == -1) {
    CWnd* group = GetDlgItem(IDC_CONNECTION_GROUP);
    // Tests the control's own style bit, which doesn't depend on whether the page itself is
    // visible.
    const bool radios = group && (group->GetStyle() & WS_VISIBLE);
    infoIsMessage = 1;
    box->MoveWindow(radios ? 240 : 120, 23, 120, 25);
    box->SetWindowText(function);
    box->ShowWindow(SW_SHOW);
    return;
  }
  infoIsMessage = 0;
  CString pinText;
  if (CWnd* button = GetDlgItem(id)) button->GetWindowText(pinText);
  pinText = FirstLines(pinText, 2);
  CString text;
  if (moduleType == 91)
    text.Format(channel == 0 ? "Pinnr: %s\nChannel: A\nFunction: %s" : "Pinnr: %s\nChannel: B\nFunction: %s",
                pinText, function);
  else if (channel < 0)
    text.Format("Pinnr: %s\nFunction: %s", pinText, function);
  else
    text.Format("Pinnr: %s\nChannel: %d\nFunction: %s", pinText, channel, function);
  // A two-line label with channel and function makes four lines and needs 60. An ORB-240 label, or
  // a text without a channel line, makes three and fits in 45.
  const int height = LineCount(text) >= 4 ? 60 : 45;
  const int length = function.GetLength();
  const int width = length >= 9 ? 120 : length >= 6 ? 110 : length >= 4 ? 90 : 80;
  const CRect button = ItemRect(id);
  const CRect group = ItemRect(IDC_PINS_GROUP);
  const CRect picture = ItemRect(IDC_CARRIER_PICTURE);
  // Starts half a button to the left, moves in if it would pass the group's right edge, and goes
  // above the button if it would overlap the carrier picture.
  int x = button.left - button.Width() / 2;
  if (x + width > group.right) x = group.right - width - 10;
  int y = button.bottom + 2;
  if (y + height > picture.top) y = button.top - height - 2;
  box->MoveWindow(x, y, width, height);
  box->ShowWindow(SW_SHOW);
  box->SetWindowText(text);
  RedrawWindow();
}

// ---- Drawing ----

HBRUSH CProppageOrbPinView::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
  const int id = pWnd ? pWnd->GetDlgCtrlID() : 0;
  bool red = id == IDC_PIN_INFO && infoIsMessage == 0;
  // A pin is red when its flag is set and the map leads to this control. Modules 11 and 12 are
  // matched by lastPin below, since their clicks set no flag.
  for (int p = 0; p < kPins && !red; ++p) red = pinHighlighted[p] == 1 && pinMap[p] == id;
  if ((moduleType == 11 || moduleType == 12) && id == lastPin) red = true;
  if (!red || !highlightBrush.GetSafeHandle()) return brush;
  // The background behind the text has its own colour and must match the brush. The brush is a
  // member because the system uses it after this method returns.
  pDC->SetBkColor(kRed);
  return HBRUSH(highlightBrush.GetSafeHandle());
}

void CProppageOrbPinView::OnPaint() {
  // Must be constructed before the early return: it validates the window, and without it WM_PAINT
  // would keep coming.
  CPaintDC dc(this);
  if (boardType != 1536 || slot > 3) return;
  CPen pen;
  if (!pen.CreatePen(PS_SOLID, 2, RGB(0, 0, 0))) return;
  CPen* old = dc.SelectObject(&pen);
  const CRect group = ItemRect(IDC_PINS_GROUP);
  const int T = group.top, L = group.left;
  // Only the x positions follow the layout. The steps are fixed distances from the group's corner,
  // so moving rows in ORB1536_1to3Positions means adjusting these points too.
  const int xa = separatorX1 + 1, xb = separatorX2 + 1;
  const POINT first[] = {{xa, T + 7},       {xa, T + 167},     {xa + 11, T + 167}, {xa + 11, T + 248},
                         {xa - 8, T + 248}, {xa - 8, T + 323}, {xa + 6, T + 323},  {xa + 6, T + 382}};
  const POINT second[] = {{xb, T + 7},         {xb, T + 167},       {xb - 91, T + 167},  {xb - 91, T + 248},
                          {xb - 110, T + 248}, {xb - 110, T + 323}, {xb - 130, T + 323}, {xb - 130, T + 382}};
  const POINT third[] = {
      {L + 115, T + 147}, {L + 115, T + 248}, {L + 130, T + 248}, {L + 130, T + 323}, {L + 15, T + 323}};
  dc.Polyline(first, int(std::size(first)));
  dc.Polyline(second, int(std::size(second)));
  dc.Polyline(third, int(std::size(third)));
  // The pen must be out of the device context before its destructor deletes it.
  dc.SelectObject(old);
}
