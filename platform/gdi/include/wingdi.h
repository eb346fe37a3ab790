// The drawing API: device contexts, GDI objects, output, bitmaps and icons, regions, and the
// drawing helpers that Windows keeps in user32 (DrawText, DrawEdge, DrawFrameControl, FillRect,
// system colours, icons). Those helpers and their constants (DT_*, COLOR_*, BDR_*/EDGE_*/BF_*,
// DFC_*/DFCS_*, DI_*) are defined here, not in winuser.h.
#pragma once

#include "win32/types.h"

// ---- objects -------------------------------------------------------------------------
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
// GetObjectType reports a memory DC as OBJ_MEMDC, not OBJ_DC, so a test for "is this any device
// context" has to accept both values.
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

// Indexes for GetStockObject. The run 0 to 19 has a hole at 9, so a table indexed by these values
// needs an empty slot there and a lookup of 9 must fail.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
// Unlike the other stock brushes and pens, DC_BRUSH and DC_PEN carry no colour of their own. They
// paint with what SetDCBrushColor and SetDCPenColor stored in the DC they are selected into.
#define DC_BRUSH 18
#define DC_PEN 19

// All bits set cannot collide with a real colour: a COLORREF is 0x00BBGGRR with a zero top byte,
// so even white is 0x00FFFFFF.
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
// Going through LONG_PTR widens -1 to pointer size before the cast, so every bit of the handle is
// set. A null check does not catch this value.
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

// ---- pens ------------------------------------------------------------------------------
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// A pen style packs four fields, each read through its own mask. PS_GEOMETRIC | PS_JOIN_MITER |
// PS_ENDCAP_FLAT | PS_DASH is 0x00012201: the style mask gives 1, the end cap mask 0x200, the join
// mask 0x2000 and the type mask 0x10000.
#define PS_STYLE_MASK 0x0000000F
// PS_ENDCAP_ROUND, PS_JOIN_ROUND and PS_COSMETIC are zero, so they can only be recognised by
// masking the field and comparing; a plain bit test for them is false for every pen.
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// The width is a POINT, but only its x member counts; y is ignored.
typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

// A variable-length record: elpStyleEntry is declared with one element but holds elpNumEntries
// dash and gap lengths, so a pen with more than one entry needs a buffer larger than
// sizeof(EXTLOGPEN).
typedef struct tagEXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  DWORD elpStyleEntry[1];
} EXTLOGPEN, *PEXTLOGPEN, *LPEXTLOGPEN;

// ---- brushes ---------------------------------------------------------------------------
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define BS_DIBPATTERN8X8 8

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// The meaning of lbHatch depends on lbStyle: an HS_* value for BS_HATCHED, a bitmap handle for
// BS_PATTERN, and nothing for BS_SOLID. It is pointer-sized because it may have to carry a handle.
typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

// ---- fonts -----------------------------------------------------------------------------
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900
#define ANSI_CHARSET 0
// The default character set is 1, not 0, so a zero-filled LOGFONT asks for ANSI_CHARSET rather
// than leaving the choice open.
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
// The family sits in the high bits and the pitch in the low two of the same byte, so they are
// combined with OR: FIXED_PITCH | FF_MODERN is 0x31.
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)
// The sense is reversed from the name: in tmPitchAndFamily this bit is set for a variable-pitch
// font and clear for a fixed-pitch one.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

// The sign of lfHeight selects what is measured: negative asks for a character height, positive
// for a cell height that includes internal leading, zero for a default. For 9 points at 96 dpi the
// usual value is -(9 * 96 / 72) = -12. The face name has room for 31 characters and the
// terminator.
typedef struct tagLOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
typedef LOGFONTA LOGFONT;
typedef LPLOGFONTA LPLOGFONT;
typedef PLOGFONTA PLOGFONT;

// tmHeight is tmAscent plus tmDescent and already contains tmInternalLeading, while
// tmExternalLeading lies outside it. With ascent 13, descent 3 and external leading 1, the height
// is 16 and lines are spaced 17 apart.
typedef struct tagTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *LPTEXTMETRICA;
typedef TEXTMETRICA TEXTMETRIC;
typedef LPTEXTMETRICA LPTEXTMETRIC;

// ---- bitmaps ---------------------------------------------------------------------------
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
// With a 40-byte BITMAPINFOHEADER, three DWORD colour masks follow the header, which moves the
// pixels of a packed DIB 12 bytes further on.
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
// Under this usage the colour table holds 16-bit palette indexes instead of RGBQUADs, so the table
// is half as long and the offset of the pixels behind it changes.
#define DIB_PAL_COLORS 1

// GetObject fills this for a bitmap handle and returns the bytes written; the image fuzz driver
// aborts unless that is exactly sizeof(BITMAP) and both dimensions are positive.
typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

#pragma pack(push, 2)
// Two-byte packing makes this match the file layout: 2 + 4 + 2 + 2 + 4 = 14 bytes. With natural
// alignment bfSize would move from offset 2 to 4 and the fields after it would be read from the
// wrong place.
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  // Counted from the start of the file, not from the end of this header. A packed DIB has no such
  // field, so its pixel offset has to be worked out from the header and colour table sizes.
  DWORD bfOffBits;
} BITMAPFILEHEADER, *LPBITMAPFILEHEADER, *PBITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  // Positive means the rows are stored bottom-up, negative means top-down with the magnitude as
  // the height. Inside an icon image it covers the colour rows and the AND mask together, so a
  // 32-row icon stores 64.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  // May be zero for BI_RGB, where the size follows from the dimensions. Rows are padded to four
  // bytes: 5 pixels at 24 bits are 15 bytes, stored as 16.
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // Zero stands for the full table at 8 bits per pixel or fewer. An 8-bit image with zero here has
  // 256 entries, so its pixels start 40 + 256 * 4 = 1064 bytes into a packed DIB.
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER, *PBITMAPINFOHEADER;

// Blue comes first, the reverse of a COLORREF. Pure red is the bytes 00 00 FF 00 here but the
// COLORREF 0x000000FF, so copying one into the other without swapping exchanges red and blue.
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

// bmiColors is the start of a table whose length the header decides. sizeof(BITMAPINFO) allows for
// one entry only; a 256-colour image needs 1064 bytes.
typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO, *PBITMAPINFO;

// Starts with a BITMAP, so a caller that asks GetObject for only sizeof(BITMAP) bytes gets a valid
// description of a DIB section too.
typedef struct _DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;

// The hot spot matters only when fIcon is FALSE. After GetIconInfo the caller owns both bitmaps
// and must delete them. A black and white icon has no hbmColor; its hbmMask is then twice as high,
// with the AND half above the XOR half.
typedef struct _ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

// ---- raster operations -----------------------------------------------------------------
#define R2_BLACK 1
// Each R2 code is a truth table plus one: bit (pen * 2 + destination) of the code minus 1 is the
// result. R2_XORPEN is 7, so 6 = binary 0110 yields 1 exactly where pen and destination differ.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Bits 16 to 23 of a raster operation are its truth table, indexed by pattern * 4 + source * 2 +
// destination. SRCCOPY has 0xCC = 11001100, set wherever the source bit is 1; SRCAND has 0x88, set
// only where source and destination both are.
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
// A flag to be ORed onto a raster operation, above the truth table byte. A comparison of the whole
// DWORD with SRCCOPY fails once it is set.
#define NOMIRRORBITMAP 0x80000000u

// These decide what happens to pixels lost when shrinking: BLACKONWHITE ANDs them together and so
// keeps black, WHITEONBLACK ORs them and keeps white, COLORONCOLOR drops them, and HALFTONE
// averages.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// ---- DC state --------------------------------------------------------------------------
#define TRANSPARENT 1
#define OPAQUE 2
#define ALTERNATE 1
#define WINDING 2
#define MM_TEXT 1
// In this mode and the four after it, up to MM_TWIPS, units are physical and y grows upwards, so
// visible coordinates below the origin are negative. MM_TEXT uses pixels with y growing downwards.
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// TA_CENTER (6) contains the TA_RIGHT bit (2), and TA_BASELINE (24) contains TA_BOTTOM (8). Mask
// with the larger value and compare; testing the TA_RIGHT bit alone also matches centred text.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define TA_MASK (TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING)

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080
#define ETO_IGNORELANGUAGE 0x1000

// GetDeviceCaps
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
// A possible answer to GetDeviceCaps(TECHNOLOGY), not a DrawText format despite the prefix.
// DT_RASDISPLAY has the same value as DT_CENTER.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define RC_BITBLT 1
#define RC_STRETCHBLT 0x0800
#define RC_DI_BITMAP 0x0080
#define RC_DIBTODEV 0x0200

// ---- regions ---------------------------------------------------------------------------
#define ERROR 0
// An empty region is a successful result and is nonzero, so testing a region call for truth
// detects failure but not emptiness.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// ---- user32-side drawing helpers -------------------------------------------------------
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Vertical centring, like DT_BOTTOM, takes effect only together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
// With this flag, bits 8 to 15 of the format hold the tab width in characters, and the flags in
// that range lose their own meaning. A width of 4 is 0x0400, the same bit as DT_CALCRECT.
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

// Index 0 is a real colour, which is why Windows code that passes a colour index as a brush handle
// adds 1: without it COLOR_SCROLLBAR would be a null brush. The run has a gap at 25.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT

#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
// An edge is one outer and one inner line. Raised (0x5) and sunken (0xA) use the same direction
// for both; etched (0x6) and bump (0x9) mix them, giving a groove or a ridge.
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_DIAGONAL 0x0010
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
// Asks DrawEdge to shrink the caller's rectangle to the area inside the edge, which is why its
// RECT parameter is not const.
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
// The low bits mean different things for each DFC_* type: 0x0001 is the minimise button for
// DFC_CAPTION, the down arrow for DFC_SCROLL and a radio image for DFC_BUTTON. The state bits from
// DFCS_INACTIVE upwards are shared.
#define DFCS_CAPTIONCLOSE 0x0000
#define DFCS_CAPTIONMIN 0x0001
#define DFCS_CAPTIONMAX 0x0002
#define DFCS_CAPTIONRESTORE 0x0003
#define DFCS_CAPTIONHELP 0x0004
#define DFCS_SCROLLUP 0x0000
#define DFCS_SCROLLDOWN 0x0001
#define DFCS_SCROLLLEFT 0x0002
#define DFCS_SCROLLRIGHT 0x0003
#define DFCS_SCROLLCOMBOBOX 0x0005
#define DFCS_SCROLLSIZEGRIP 0x0008
#define DFCS_BUTTONCHECK 0x0000
#define DFCS_BUTTONRADIOIMAGE 0x0001
#define DFCS_BUTTONRADIOMASK 0x0002
#define DFCS_BUTTONRADIO 0x0004
#define DFCS_BUTTON3STATE 0x0008
#define DFCS_BUTTONPUSH 0x0010
#define DFCS_INACTIVE 0x0100
#define DFCS_PUSHED 0x0200
#define DFCS_CHECKED 0x0400
#define DFCS_TRANSPARENT 0x0800
#define DFCS_HOT 0x1000
#define DFCS_ADJUSTRECT 0x2000
#define DFCS_FLAT 0x4000
#define DFCS_MONO 0x8000

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
// Affects only a zero width or height in DrawIconEx: with the flag zero means the system icon
// size, without it the icon's own size.
#define DI_DEFAULTSIZE 0x0008

KRT_BEGIN_EXPORTS

// Objects
HGDIOBJ WINAPI GetStockObject(int i);
// Returns the object that was selected before. Keep it and select it back before deleting the new
// one, as the image fuzz driver does around BitBlt; a bitmap can be selected into only one DC at a
// time.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
BOOL WINAPI DeleteObject(HGDIOBJ h);
// Returns the number of bytes stored, or 0 on failure. With a null buffer it returns the size
// needed, which is how callers size an EXTLOGPEN.
int WINAPI GetObjectA(HGDIOBJ h, int c, LPVOID pv);
// The unsuffixed names are macros, so they replace any later token of that spelling, including a
// class member called GetObject.
#define GetObject GetObjectA
DWORD WINAPI GetObjectType(HGDIOBJ h);
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
HPEN WINAPI CreatePen(int style, int width, COLORREF color);
HPEN WINAPI CreatePenIndirect(const LOGPEN* lp);
HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* lb, DWORD styleCount, const DWORD* styles);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color);
HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap);
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb);
HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
#define CreateFont CreateFontA
HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lf);
#define CreateFontIndirect CreateFontIndirectA
COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color);
COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetDCBrushColor(HDC hdc);
COLORREF WINAPI GetDCPenColor(HDC hdc);
BOOL WINAPI UnrealizeObject(HGDIOBJ h);

// Device contexts
HDC WINAPI CreateCompatibleDC(HDC hdc);
BOOL WINAPI DeleteDC(HDC hdc);
int WINAPI SaveDC(HDC hdc);
// A positive value names a level returned by SaveDC, a negative one counts back from the newest.
// After three saves returning 1, 2 and 3, both 3 and -1 restore the last; restoring 1 discards the
// two above it.
BOOL WINAPI RestoreDC(HDC hdc, int saved);
int WINAPI GetDeviceCaps(HDC hdc, int index);
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT pt);
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old);
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT pt);
BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old);
int WINAPI SetMapMode(HDC hdc, int mode);
int WINAPI GetMapMode(HDC hdc);
// In MM_TEXT a point is mapped as logical minus window origin plus viewport origin: x = 10 with
// window origin 4 and viewport origin 100 gives device x = 106. DPtoLP is the inverse. Both
// overwrite the array.
BOOL WINAPI LPtoDP(HDC hdc, LPPOINT pts, int count);
BOOL WINAPI DPtoLP(HDC hdc, LPPOINT pts, int count);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetTextColor(HDC hdc);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetBkColor(HDC hdc);
int WINAPI SetBkMode(HDC hdc, int mode);
int WINAPI GetBkMode(HDC hdc);
UINT WINAPI SetTextAlign(HDC hdc, UINT align);
UINT WINAPI GetTextAlign(HDC hdc);
int WINAPI SetROP2(HDC hdc, int rop2);
int WINAPI GetROP2(HDC hdc);
int WINAPI SetPolyFillMode(HDC hdc, int mode);
int WINAPI GetPolyFillMode(HDC hdc);
int WINAPI SetStretchBltMode(HDC hdc, int mode);
int WINAPI GetStretchBltMode(HDC hdc);
int WINAPI SetTextCharacterExtra(HDC hdc, int extra);
int WINAPI GetTextCharacterExtra(HDC hdc);
BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT pt);
BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT pt);
BOOL WINAPI GdiFlush();

// Regions and clipping
#define RDH_RECTANGLES 1
typedef struct _RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
} RGNDATAHEADER, *PRGNDATAHEADER;
// Buffer is the start of nCount RECTs. The header takes 32 bytes and each rectangle 16, so a
// region of two rectangles needs 64 bytes.
typedef struct _RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
HRGN WINAPI CreateRectRgnIndirect(const RECT* rc);
// The destination must already be a valid region, since its contents are replaced and no handle is
// created. It may also be one of the sources. RGN_COPY ignores src2.
int WINAPI CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
BOOL WINAPI SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
BOOL WINAPI PtInRegion(HRGN rgn, int x, int y);
BOOL WINAPI RectInRegion(HRGN rgn, const RECT* rc);
int WINAPI GetRgnBox(HRGN rgn, LPRECT rc);
// The region's rectangles (y-x banded, top to bottom): with `data` null, the bytes needed;
// else `count` (the bytes given) when they suffice, 0 when not.
DWORD WINAPI GetRegionData(HRGN rgn, DWORD count, LPRGNDATA data);
int WINAPI OffsetRgn(HRGN rgn, int dx, int dy);
BOOL WINAPI EqualRgn(HRGN a, HRGN b);
BOOL WINAPI FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);
BOOL WINAPI PaintRgn(HDC hdc, HRGN rgn);
BOOL WINAPI FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int w, int h);
BOOL WINAPI InvertRgn(HDC hdc, HRGN rgn);
// The DC takes a copy, so the caller still owns and deletes its region. A null region removes the
// application clip. Coordinates are device units, whereas IntersectClipRect and ExcludeClipRect
// take logical ones.
int WINAPI SelectClipRgn(HDC hdc, HRGN rgn);
int WINAPI ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode);
int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int WINAPI OffsetClipRgn(HDC hdc, int dx, int dy);
int WINAPI GetClipBox(HDC hdc, LPRECT rc);
// Returns 1 when a clip region was copied into rgn, 0 when the DC has none and -1 on error, not
// the region type codes its neighbours return.
int WINAPI GetClipRgn(HDC hdc, HRGN rgn);
BOOL WINAPI PtVisible(HDC hdc, int x, int y);
BOOL WINAPI RectVisible(HDC hdc, const RECT* rc);

// Lines and shapes
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old);
// Draws from the current position up to but not including the end point, then moves the position
// there, so chained calls do not paint the joints twice.
BOOL WINAPI LineTo(HDC hdc, int x, int y);
BOOL WINAPI Polyline(HDC hdc, const POINT* pts, int count);
BOOL WINAPI PolylineTo(HDC hdc, const POINT* pts, DWORD count);
BOOL WINAPI PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD polys);
BOOL WINAPI Polygon(HDC hdc, const POINT* pts, int count);
BOOL WINAPI PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polys);
// Right and bottom are exclusive: Rectangle(0, 0, 10, 10) covers pixels 0 to 9 in each direction,
// border included.
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int w, int h);
BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL WINAPI Arc(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
BOOL WINAPI Chord(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color);
COLORREF WINAPI GetPixel(HDC hdc, int x, int y);

// Text
BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int count);
#define TextOut TextOutA
BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR text, UINT count,
                        const INT* dx);
#define ExtTextOut ExtTextOutA
BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size);
#define GetTextExtentPoint32 GetTextExtentPoint32A
BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR text, int count, LPSIZE size);
#define GetTextExtentPoint GetTextExtentPointA
// dx receives running totals from the start of the string, not single widths: characters 5, 7 and
// 6 wide give 5, 12, 18. With maxExtent 13, fit becomes 2.
BOOL WINAPI GetTextExtentExPointA(HDC hdc, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT dx,
                                  LPSIZE size);
#define GetTextExtentExPoint GetTextExtentExPointA
BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm);
#define GetTextMetrics GetTextMetricsA
// Both ends are included, so widths needs last - first + 1 entries: 26 for 'A' to 'Z'.
BOOL WINAPI GetCharWidthA(HDC hdc, UINT first, UINT last, LPINT widths);
#define GetCharWidth GetCharWidthA
BOOL WINAPI GetCharWidth32A(HDC hdc, UINT first, UINT last, LPINT widths);
#define GetCharWidth32 GetCharWidth32A
int WINAPI GetTextFaceA(HDC hdc, int count, LPSTR face);
#define GetTextFace GetTextFaceA
// Packs two results into one DWORD: the width in the low word and the height in the high word.
DWORD WINAPI GetTabbedTextExtentA(HDC hdc, LPCSTR text, int count, int tabs, const INT* tabStops);
#define GetTabbedTextExtent GetTabbedTextExtentA

// Bitmaps
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* bm);
// The pixel memory returned through bits belongs to the bitmap and goes away with it. Call
// GdiFlush before touching the pixels directly after drawing.
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section,
                                DWORD offset);
HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* bmih, DWORD init, const void* bits,
                              const BITMAPINFO* bmi, UINT usage);
#define CBM_INIT 0x04L
// With null bits and a zero biBitCount, only the header is filled in, so callers usually call
// twice: once for the format, once for the rows.
int WINAPI GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage);
int WINAPI SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi,
                     UINT usage);
int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan,
                             UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage);
int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                         int hSrc, const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop);
LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG count, LPVOID bits);
LONG WINAPI SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits);
BOOL WINAPI GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE size);
BOOL WINAPI BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL WINAPI StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
                       DWORD rop);
// Has no source DC, so only operations whose truth table ignores the source fit, such as PATCOPY,
// PATINVERT, DSTINVERT, BLACKNESS and WHITENESS.
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
BOOL WINAPI TransparentBlt(HDC dest, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
                           UINT transparent);

// user32-side helpers
int WINAPI FillRect(HDC hdc, const RECT* rc, HBRUSH brush);
int WINAPI FrameRect(HDC hdc, const RECT* rc, HBRUSH brush);
BOOL WINAPI InvertRect(HDC hdc, const RECT* rc);
// Drawn by XOR, so a second call with the same rectangle erases the first.
BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rc);
BOOL WINAPI DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags);
BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT rc, UINT type, UINT state);
int WINAPI DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rc, UINT format);
#define DrawText DrawTextA
LONG WINAPI TabbedTextOutA(HDC hdc, int x, int y, LPCSTR text, int count, int tabs, const INT* tabStops,
                           int tabOrigin);
#define TabbedTextOut TabbedTextOutA
DWORD WINAPI GetSysColor(int index);
// The brush belongs to the system and must not be deleted by the caller.
HBRUSH WINAPI GetSysColorBrush(int index);
BOOL WINAPI SetSysColors(int count, const INT* elements, const COLORREF* colors);
// Copies both bitmaps, so the caller still has to delete its own afterwards.
HICON WINAPI CreateIconIndirect(PICONINFO info);
HICON WINAPI CopyIcon(HICON icon);
BOOL WINAPI DestroyIcon(HICON icon);
BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info);
BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon);
BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);

// Rectangle helpers (user32 on Windows; here so drawing code needs no window manager).
BOOL WINAPI SetRect(LPRECT rc, int left, int top, int right, int bottom);
BOOL WINAPI SetRectEmpty(LPRECT rc);
BOOL WINAPI CopyRect(LPRECT dst, const RECT* src);
BOOL WINAPI InflateRect(LPRECT rc, int dx, int dy);
BOOL WINAPI OffsetRect(LPRECT rc, int dx, int dy);
BOOL WINAPI IsRectEmpty(const RECT* rc);
BOOL WINAPI EqualRect(const RECT* a, const RECT* b);
// The left and top edges are inside, the right and bottom are not, so adjacent rectangles do not
// both claim a point on their shared edge.
BOOL WINAPI PtInRect(const RECT* rc, POINT pt);
BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b);
// The result must be a rectangle, so b is cut away only when it spans a completely in one
// direction; otherwise dst is simply a.
BOOL WINAPI SubtractRect(LPRECT dst, const RECT* a, const RECT* b);

// Closes KRT_BEGIN_EXPORTS, so new prototypes belong above this line.
KRT_END_EXPORTS
