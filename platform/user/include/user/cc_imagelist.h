// Image lists: strips of equally sized images, each with an optional transparency mask,
// drawn through the drawing library's DCs.
#pragma once

#include "winuser.h"
#include "wingdi.h"

struct _IMAGELIST;
typedef struct _IMAGELIST* HIMAGELIST;

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020
#define ILC_PALETTE 0x00000800
#define ILC_MIRROR 0x00002000

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_ROP 0x00000040
#define ILD_BLEND25 0x00000002
#define ILD_BLEND50 0x00000004
#define ILD_OVERLAYMASK 0x00000F00
#define ILD_PRESERVEALPHA 0x00001000
#define ILD_SCALE 0x00002000
#define ILD_DPISCALE 0x00004000
#define ILD_SELECTED ILD_BLEND50
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND ILD_BLEND50
#define INDEXTOOVERLAYMASK(i) ((i) << 8)

KRT_BEGIN_EXPORTS

// cx by cy images; every image is kept in 32-bit colour whatever ILC_COLOR* asks, and
// with a mask when ILC_MASK is given. cGrow is only a hint. Null for a size below 1.
HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL WINAPI ImageList_Destroy(HIMAGELIST himl);
int WINAPI ImageList_GetImageCount(HIMAGELIST himl);
BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// Adds as many images as the bitmap is wide (width / cx); the index of the first, or -1.
int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask);
// The same, with the mask made of the pixels of colour crMask (which then draw as nothing).
int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF crMask);
// Replaces image i with an icon, or appends it when i is -1; the index, or -1.
int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon);
BOOL WINAPI ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask);
// Removes image i, or every image when i is -1.
BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i);
COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF color);
COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl);
BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdc, int x, int y, UINT style);
// Draw with a background and a blend colour of one's own (CLR_DEFAULT: the list's
// background and the highlight colour); dx, dy are ignored (the whole image is drawn).
BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                             UINT style);
// A new icon of image i (the caller destroys it).
HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);

KRT_END_EXPORTS

#define ImageList_AddIcon(himl, hicon) ImageList_ReplaceIcon(himl, -1, hicon)
#define ImageList_RemoveAll(himl) ImageList_Remove(himl, -1)
