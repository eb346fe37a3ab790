/*
 * Defines the runtime class information, constructors and destructors of the named array, list and
 * map classes. The macros produce the parts that are alike, and the list and map constructors just
 * hand their block size to the base class.
 */
#include "mfc/collections.h"

// Leaves the constructor out, because lists and maps need one that takes a block size.
#define MFC_NAMED(name)  \
  IMPLEMENT_DYNAMIC(name, CObject) \
  name::~name() = default;

// Arrays take no block size, so this form adds a default constructor; using it for a list or map
// would not supply the block-size one.
#define MFC_NAMED_ARRAY(name) \
  MFC_NAMED(name)             \
  name::name() = default;

MFC_NAMED_ARRAY(CByteArray)
MFC_NAMED_ARRAY(CWordArray)
MFC_NAMED_ARRAY(CDWordArray)
MFC_NAMED_ARRAY(CUIntArray)
MFC_NAMED_ARRAY(CPtrArray)
MFC_NAMED_ARRAY(CObArray)
MFC_NAMED_ARRAY(CStringArray)

CPtrList::CPtrList(INT_PTR nBlockSize) : CList(nBlockSize) {}
CObList::CObList(INT_PTR nBlockSize) : CList(nBlockSize) {}
CStringList::CStringList(INT_PTR nBlockSize) : CList(nBlockSize) {}
MFC_NAMED(CPtrList)
MFC_NAMED(CObList)
MFC_NAMED(CStringList)

CMapStringToPtr::CMapStringToPtr(INT_PTR nBlockSize) : CMap(nBlockSize) {}
CMapStringToString::CMapStringToString(INT_PTR nBlockSize) : CMap(nBlockSize) {}
CMapStringToOb::CMapStringToOb(INT_PTR nBlockSize) : CMap(nBlockSize) {}
CMapPtrToPtr::CMapPtrToPtr(INT_PTR nBlockSize) : CMap(nBlockSize) {}
CMapPtrToWord::CMapPtrToWord(INT_PTR nBlockSize) : CMap(nBlockSize) {}
CMapWordToPtr::CMapWordToPtr(INT_PTR nBlockSize) : CMap(nBlockSize) {}
CMapWordToOb::CMapWordToOb(INT_PTR nBlockSize) : CMap(nBlockSize) {}
MFC_NAMED(CMapStringToPtr)
MFC_NAMED(CMapStringToString)
MFC_NAMED(CMapStringToOb)
MFC_NAMED(CMapPtrToPtr)
MFC_NAMED(CMapPtrToWord)
MFC_NAMED(CMapWordToPtr)
MFC_NAMED(CMapWordToOb)
