// The MFC collection classes: growable arrays, doubly linked lists with POSITIONs and
// hash maps. The templates are header-only; the named collections (CStringArray,
// CPtrList, CMapStringToPtr ...) are instances of them with run-time classes.
//
// Maps enumerate as MFC's do: bucket by bucket (HashKey(key) % table size, 17 buckets
// unless InitHashTable says otherwise), each bucket newest entry first.
#pragma once

#include <windows.h>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "mfc/object.h"
#include "mfc/string.h"

KRT_BEGIN_EXPORTS

namespace mfc {
// Declared without a body, so a POSITION cannot be dereferenced by callers. The lists and maps
// cast it back to their own node type.
struct PositionTag;
}
// A place in a list or map; NULL after the last element.
typedef mfc::PositionTag* POSITION;
// Differs from NULL, so a loop that runs until the position is NULL still enters a map whose first
// entry has not been looked up yet.
#define BEFORE_START_POSITION ((POSITION)(LONG_PTR)-1)

// The hash of a map key: an integer or pointer shifted right by 4, a string as
// h = h * 33 + c over its characters (signed, as a char adds).
template <class ARG_KEY>
inline UINT AFXAPI HashKey(ARG_KEY key) {
  using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
  // The branches must be if constexpr: the pointer cast would not compile for an integer key if it
  // were instantiated. Dropping the low 4 bits sends neighbouring integers to one bucket: keys 0
  // to 15 all hash to 0, while 16 and 288 hash to 1 and 18, which share bucket 1 of 17.
  if constexpr (std::is_pointer_v<K>)
    return UINT(reinterpret_cast<ULONG_PTR>(key) >> 4);
  else if constexpr (sizeof(K) <= 4)
    return UINT(DWORD(key) >> 4);
  else
    return UINT(ULONGLONG(key) >> 4);
}

// Without this specialization a string key would take the pointer branch above and hash by
// address, so equal texts stored in two places would land in different buckets. The key must not
// be NULL, because its first character is read at once.
template <>
inline UINT AFXAPI HashKey<LPCTSTR>(LPCTSTR key) {
  // For "AB" the hash goes 0, 65, then 65 * 33 + 66 = 2211, which is bucket 1 of 17. Overflow
  // wraps, as the arithmetic is unsigned.
  UINT nHash = 0;
  while (*key) nHash = (nHash << 5) + nHash + UINT(int(*key++));
  return nHash;
}

// Hashes the text through the LPCTSTR version, so a CString and a plain string with the same
// characters get the same value.
template <>
inline UINT AFXAPI HashKey<const CString&>(const CString& key) {
  return HashKey<LPCTSTR>(key);
}

// The two types may differ: a map with CString keys compares its stored key with the LPCTSTR
// passed in. Lists and maps find elements through this function, so a specialization changes what
// counts as equal for both. For maps, keys that compare equal must also hash equal.
template <class TYPE, class ARG_TYPE>
inline BOOL AFXAPI CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2) {
  return *pElement1 == *pElement2;
}

// ---- arrays ----

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  ~CArray() override = default;

  INT_PTR GetSize() const { return INT_PTR(m_data.size()); }
  INT_PTR GetCount() const { return INT_PTR(m_data.size()); }
  BOOL IsEmpty() const { return m_data.empty(); }
  // The last valid index, or -1 for an empty array, so a loop up to and including it does not run
  // when there are no elements.
  INT_PTR GetUpperBound() const { return INT_PTR(m_data.size()) - 1; }

  // New elements are value-initialized (zero for plain records). The capacity grows by
  // nGrowBy elements, or when that is 0 by size/8 (at least 4, at most 1024).
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
    // The default of -1 keeps the step set earlier; 0 returns to the automatic step.
    if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
    if (nNewSize <= 0) {
      // Swapping with an empty vector releases the memory, which clear() would not do. RemoveAll
      // relies on this.
      std::vector<TYPE>().swap(m_data);
      return;
    }
    size_t want = size_t(nNewSize);
    // Reserving first makes growth follow the array's own step instead of the vector's. With 100
    // elements, capacity 100 and no step set, SetSize(101) computes 100 / 8 = 12 and reserves 112.
    // A request beyond capacity plus step gets exactly the size it asked for. Shrinking to a
    // nonzero size keeps the capacity.
    if (want > m_data.capacity()) {
      size_t grow = size_t(m_nGrowBy);
      if (grow == 0) grow = std::min<size_t>(1024, std::max<size_t>(4, m_data.size() / 8));
      m_data.reserve(std::max(want, m_data.capacity() + grow));
    }
    m_data.resize(want);
  }
  void FreeExtra() { m_data.shrink_to_fit(); }
  void RemoveAll() { SetSize(0); }

  // Indexes are not range-checked here or in the other accessors, so the caller must keep them
  // between 0 and GetUpperBound().
  TYPE GetAt(INT_PTR nIndex) const { return m_data[size_t(nIndex)]; }
  void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[size_t(nIndex)] = newElement; }
  // The reference points into the vector's storage and becomes invalid when the array reallocates,
  // for example in Add or InsertAt.
  TYPE& ElementAt(INT_PTR nIndex) { return m_data[size_t(nIndex)]; }
  const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[size_t(nIndex)]; }
  TYPE& operator[](INT_PTR nIndex) { return m_data[size_t(nIndex)]; }
  TYPE operator[](INT_PTR nIndex) const { return m_data[size_t(nIndex)]; }
  // Returns NULL for an empty array even if capacity is still reserved. The pointer lasts only
  // until the storage is reallocated.
  TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
  const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }

  // The element may be one of this array's own: it is copied before the array grows.
  void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
    // newElement may be a reference into m_data, which SetSize can reallocate. Any gap between the
    // old end and nIndex is filled with value-initialized elements. nIndex must not be negative.
    TYPE copy(newElement);
    if (nIndex >= GetSize()) SetSize(nIndex + 1);
    m_data[size_t(nIndex)] = std::move(copy);
  }
  INT_PTR Add(ARG_TYPE newElement) {
    INT_PTR nIndex = GetSize();
    SetAtGrow(nIndex, newElement);
    return nIndex;
  }
  // Appends src; returns the index of its first element.
  INT_PTR Append(const CArray& src) {
    INT_PTR nOld = GetSize();
    // The copy is taken before the resize so that an array can be appended to itself: [1, 2]
    // becomes [1, 2, 1, 2], and 2 is returned.
    std::vector<TYPE> copy(src.m_data);
    SetSize(nOld + INT_PTR(copy.size()));
    std::move(copy.begin(), copy.end(), m_data.begin() + nOld);
    return nOld;
  }
  void Copy(const CArray& src) {
    // Replaces the elements but leaves this array's own growth step as it was.
    if (&src != this) m_data = src.m_data;
  }
  // Inserting past the end first grows the array to nIndex.
  void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1) {
    if (nCount <= 0) return;
    if (nIndex < 0) nIndex = 0;
    // Copied first because newElement may live in this array, and both branches below can move the
    // storage.
    TYPE copy(newElement);
    if (nIndex >= GetSize()) {
      // With 2 elements, InsertAt(5, x, 2) resizes to 7: indexes 2 to 4 are value-initialized, and
      // 5 and 6 are set to x.
      SetSize(nIndex + nCount);
      std::fill(m_data.begin() + nIndex, m_data.end(), copy);
    } else {
      // Applies the array's growth step before the insert, which then has the room it needs and
      // shifts the tail up by nCount.
      Reserve(GetSize() + nCount);
      m_data.insert(m_data.begin() + nIndex, size_t(nCount), copy);
    }
  }
  void InsertAt(INT_PTR nStartIndex, CArray* pNewArray) {
    if (!pNewArray || pNewArray->GetSize() == 0) return;
    if (nStartIndex < 0) nStartIndex = 0;
    // The snapshot lets an array be inserted into itself. Its first element serves as a filler to
    // open a gap of the right length, and the copy below then overwrites the whole gap.
    std::vector<TYPE> copy(pNewArray->m_data);
    InsertAt(nStartIndex, copy[0], INT_PTR(copy.size()));
    std::copy(copy.begin(), copy.end(), m_data.begin() + nStartIndex);
  }
  // Out-of-range parts of the range are ignored.
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
    if (nIndex < 0 || nCount <= 0 || nIndex >= GetSize()) return;
    // Trims the count to what is left: with 5 elements, RemoveAt(3, 10) removes 2. The freed
    // capacity is kept until FreeExtra or RemoveAll.
    nCount = std::min(nCount, GetSize() - nIndex);
    m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
  }

 protected:
  // Makes room for n elements without changing the size. The step is computed as in SetSize, so a
  // change to the growth rule has to be made in both places.
  void Reserve(INT_PTR n) {
    if (size_t(n) > m_data.capacity()) {
      size_t cur = m_data.size();
      size_t grow = m_nGrowBy ? size_t(m_nGrowBy) : std::min<size_t>(1024, std::max<size_t>(4, cur / 8));
      m_data.reserve(std::max(size_t(n), m_data.capacity() + grow));
    }
  }

  std::vector<TYPE> m_data;
  // Elements to add per growth, where 0 means the automatic step. SetSize stores only values of 0
  // or more, so the conversions to size_t hold.
  INT_PTR m_nGrowBy = 0;
};

// A pointer array (CPtrArray, CObArray) that holds TYPE pointers.
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
 public:
  using BASE_TYPE = typename BASE_CLASS::BASE_TYPE;
  TYPE GetAt(INT_PTR nIndex) const { return (TYPE)BASE_CLASS::GetAt(nIndex); }
  // The value-returning members convert the stored pointer, while the reference-returning ones
  // reinterpret the slot itself so that callers can assign through it. Both agree only if TYPE is
  // a pointer with the same representation and address value as BASE_TYPE.
  TYPE& ElementAt(INT_PTR nIndex) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(nIndex)); }
  void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, (BASE_TYPE)ptr); }
  void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, (BASE_TYPE)newElement); }
  INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add((BASE_TYPE)newElement); }
  INT_PTR Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
  void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
  void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1) {
    BASE_CLASS::InsertAt(nIndex, (BASE_TYPE)newElement, nCount);
  }
  // The call reaches the base's array overload, not the single-element one, because converting to
  // a base class pointer ranks ahead of converting to void* or to the more distant CObject*.
  void InsertAt(INT_PTR nStartIndex, CTypedPtrArray* pNewArray) { BASE_CLASS::InsertAt(nStartIndex, pNewArray); }
  TYPE operator[](INT_PTR nIndex) const { return (TYPE)BASE_CLASS::operator[](nIndex); }
  TYPE& operator[](INT_PTR nIndex) { return reinterpret_cast<TYPE&>(BASE_CLASS::operator[](nIndex)); }
  TYPE* GetData() { return reinterpret_cast<TYPE*>(BASE_CLASS::GetData()); }
};

// ---- lists ----

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    TYPE data;
  };
  // A list POSITION is simply the node's address. It stays valid while other elements come and go,
  // and ends when its own node is removed.
  static CNode* Node(POSITION pos) { return reinterpret_cast<CNode*>(pos); }
  static POSITION Pos(CNode* node) { return reinterpret_cast<POSITION>(node); }

 public:
  // nBlockSize is accepted but has no effect, as each node is allocated on its own.
  explicit CList(INT_PTR nBlockSize = 10) {}
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  // The list must not be empty for this or for GetTail and the two Remove calls below, since the
  // end node is dereferenced without a check.
  TYPE& GetHead() { return m_pNodeHead->data; }
  const TYPE& GetHead() const { return m_pNodeHead->data; }
  TYPE& GetTail() { return m_pNodeTail->data; }
  const TYPE& GetTail() const { return m_pNodeTail->data; }

  TYPE RemoveHead() {
    CNode* old = m_pNodeHead;
    // The value is moved out before RemoveAt deletes the node that holds it.
    TYPE value = std::move(old->data);
    RemoveAt(Pos(old));
    return value;
  }
  TYPE RemoveTail() {
    CNode* old = m_pNodeTail;
    TYPE value = std::move(old->data);
    RemoveAt(Pos(old));
    return value;
  }

  // On an empty list the position is NULL, which InsertBefore handles by making the new node both
  // head and tail.
  POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(Pos(m_pNodeHead), newElement); }
  POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(Pos(m_pNodeTail), newElement); }
  void AddHead(const CList* pNewList) {
    std::vector<TYPE> items = pNewList->Items();
    // Walks backwards because each AddHead goes in front of the previous one: adding [1, 2] to [3]
    // gives [1, 2, 3]. Items() is a snapshot, so a list may be added to itself.
    for (auto it = items.rbegin(); it != items.rend(); ++it) AddHead(*it);
  }
  void AddTail(const CList* pNewList) {
    // Iterates over a copy. Walking the live nodes would not end if the list were appended to
    // itself, as each step would add another node.
    for (const TYPE& item : pNewList->Items()) AddTail(item);
  }
  void RemoveAll() {
    for (CNode* n = m_pNodeHead; n;) {
      // The link is read before the node is deleted. Elements that are pointers are dropped
      // without deleting what they point to.
      CNode* next = n->pNext;
      delete n;
      n = next;
    }
    m_pNodeHead = m_pNodeTail = nullptr;
    m_nCount = 0;
  }

  POSITION GetHeadPosition() const { return Pos(m_pNodeHead); }
  POSITION GetTailPosition() const { return Pos(m_pNodeTail); }
  // The element at rPosition; rPosition moves to the next (NULL after the last).
  TYPE& GetNext(POSITION& rPosition) {
    CNode* n = Node(rPosition);
    rPosition = Pos(n->pNext);
    return n->data;
  }
  const TYPE& GetNext(POSITION& rPosition) const {
    CNode* n = Node(rPosition);
    rPosition = Pos(n->pNext);
    return n->data;
  }
  TYPE& GetPrev(POSITION& rPosition) {
    CNode* n = Node(rPosition);
    rPosition = Pos(n->pPrev);
    return n->data;
  }
  const TYPE& GetPrev(POSITION& rPosition) const {
    CNode* n = Node(rPosition);
    rPosition = Pos(n->pPrev);
    return n->data;
  }
  TYPE& GetAt(POSITION position) { return Node(position)->data; }
  const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }

  void RemoveAt(POSITION position) {
    // Each conditional below picks the link to patch: the neighbour's when there is one, otherwise
    // the list's head or tail. That covers the first, last and sole element without separate
    // cases.
    CNode* n = Node(position);
    (n->pPrev ? n->pPrev->pNext : m_pNodeHead) = n->pNext;
    (n->pNext ? n->pNext->pPrev : m_pNodeTail) = n->pPrev;
    delete n;
    --m_nCount;
  }
  // A NULL position inserts at the head (InsertBefore) or the tail (InsertAfter).
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
    CNode* at = Node(position);
    // at stays NULL only when the list is empty; the new node then gets no neighbours, and both
    // conditionals below fall through to the head and tail members.
    if (!at) at = m_pNodeHead;
    // The node is fully built, element included, before any existing link changes, so an exception
    // from the copy leaves the list as it was.
    CNode* n = new CNode{at, at ? at->pPrev : nullptr, TYPE(newElement)};
    (n->pPrev ? n->pPrev->pNext : m_pNodeHead) = n;
    (at ? at->pPrev : m_pNodeTail) = n;
    ++m_nCount;
    return Pos(n);
  }
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
    CNode* at = Node(position);
    // Mirror image of InsertBefore: NULL means after the tail, and an empty list ends up with the
    // new node at both ends.
    if (!at) at = m_pNodeTail;
    CNode* n = new CNode{at ? at->pNext : nullptr, at, TYPE(newElement)};
    (n->pNext ? n->pNext->pPrev : m_pNodeTail) = n;
    (at ? at->pNext : m_pNodeHead) = n;
    ++m_nCount;
    return Pos(n);
  }

  // The first element equal to searchValue after startAfter (NULL: from the head).
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
    // The search excludes startAfter itself, so passing the last result back in finds the next
    // duplicate.
    for (CNode* n = startAfter ? Node(startAfter)->pNext : m_pNodeHead; n; n = n->pNext)
      if (CompareElements(&n->data, &searchValue)) return Pos(n);
    return nullptr;
  }
  // The position of the nIndex-th element (0-based), NULL when out of range.
  POSITION FindIndex(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
    // Walks from the head, so the cost grows with nIndex: index 2 follows two links to reach the
    // third node.
    CNode* n = m_pNodeHead;
    while (nIndex--) n = n->pNext;
    return Pos(n);
  }

 private:
  // Copies the elements in list order, giving AddHead and AddTail a source that does not change
  // while they insert.
  std::vector<TYPE> Items() const {
    std::vector<TYPE> items;
    for (CNode* n = m_pNodeHead; n; n = n->pNext) items.push_back(n->data);
    return items;
  }

  CNode* m_pNodeHead = nullptr;
  CNode* m_pNodeTail = nullptr;
  INT_PTR m_nCount = 0;
};

// A pointer list (CPtrList, CObList) that holds TYPE pointers.
template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
 public:
  using BASE_TYPE = typename BASE_CLASS::BASE_TYPE;
  explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
  TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
  TYPE GetHead() const { return (TYPE)BASE_CLASS::GetHead(); }
  TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
  TYPE GetTail() const { return (TYPE)BASE_CLASS::GetTail(); }
  TYPE RemoveHead() { return (TYPE)BASE_CLASS::RemoveHead(); }
  TYPE RemoveTail() { return (TYPE)BASE_CLASS::RemoveTail(); }
  POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead((BASE_TYPE)newElement); }
  POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail((BASE_TYPE)newElement); }
  void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
  void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
  TYPE& GetNext(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(rPosition)); }
  TYPE GetNext(POSITION& rPosition) const { return (TYPE)BASE_CLASS::GetNext(rPosition); }
  TYPE& GetPrev(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(rPosition)); }
  TYPE GetPrev(POSITION& rPosition) const { return (TYPE)BASE_CLASS::GetPrev(rPosition); }
  TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(position)); }
  TYPE GetAt(POSITION position) const { return (TYPE)BASE_CLASS::GetAt(position); }
  void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, (BASE_TYPE)newElement); }
  POSITION InsertBefore(POSITION position, TYPE newElement) {
    return BASE_CLASS::InsertBefore(position, (BASE_TYPE)newElement);
  }
  POSITION InsertAfter(POSITION position, TYPE newElement) {
    return BASE_CLASS::InsertAfter(position, (BASE_TYPE)newElement);
  }
  POSITION Find(TYPE searchValue, POSITION startAfter = nullptr) const {
    return BASE_CLASS::Find((BASE_TYPE)searchValue, startAfter);
  }
};

// ---- maps ----

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
  // One entry in a bucket's singly linked chain. The bucket index is stored so that GetNextAssoc
  // can go on to the following buckets without hashing the key again.
  struct CAssoc {
    CAssoc* pNext;
    UINT nHashValue;  // bucket index
    KEY key;
    VALUE value;
  };

 public:
  using BASE_KEY = KEY;
  using BASE_ARG_KEY = ARG_KEY;
  using BASE_VALUE = VALUE;
  using BASE_ARG_VALUE = ARG_VALUE;

  explicit CMap(INT_PTR nBlockSize = 10) {}
  ~CMap() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }
  UINT GetHashTableSize() const { return m_nHashTableSize; }

  // Sets the number of buckets; meant for an empty map (entries are dropped otherwise).
  void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE) {
    // Must come before the size changes, because RemoveAll walks the old table using the old
    // bucket count.
    RemoveAll();
    // The bucket index is a remainder by this size, so it may not be 0.
    if (nHashSize == 0) nHashSize = 1;
    m_nHashTableSize = nHashSize;
    // The trailing parentheses zero the array, which marks every bucket as empty. Without
    // bAllocNow the table stays NULL until operator[] inserts the first entry.
    if (bAllocNow) m_pHashTable = new CAssoc*[nHashSize]();
  }

  // When the key is missing, rValue is left untouched.
  BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
    UINT nHash;
    CAssoc* a = GetAssocAt(key, nHash);
    if (!a) return FALSE;
    rValue = a->value;
    return TRUE;
  }
  // The value of key, inserted (value-initialized) when missing.
  VALUE& operator[](ARG_KEY key) {
    UINT nHash;
    // nHash is set even when nothing is found or no table exists yet, and the insertion below uses
    // it.
    if (CAssoc* a = GetAssocAt(key, nHash)) return a->value;
    // Passing the current size keeps nHash valid for the new table. The bucket count does not grow
    // with the entries, so a large map needs InitHashTable beforehand to keep its chains short.
    if (!m_pHashTable) InitHashTable(m_nHashTableSize);
    // The new entry goes in front of its chain. Entries do not move afterwards, so the returned
    // reference holds until the entry is removed.
    CAssoc* a = new CAssoc{m_pHashTable[nHash], nHash, KEY(key), VALUE()};
    m_pHashTable[nHash] = a;
    ++m_nCount;
    return a->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
  BOOL RemoveKey(ARG_KEY key) {
    if (!m_pHashTable) return FALSE;
    UINT nHash = HashKey<ARG_KEY>(key) % m_nHashTableSize;
    // pp points at the link that leads to the entry, either the bucket slot or the previous
    // entry's pNext, so the first entry in a chain needs no special case.
    for (CAssoc** pp = &m_pHashTable[nHash]; *pp; pp = &(*pp)->pNext) {
      if (CompareElements(&(*pp)->key, &key)) {
        CAssoc* a = *pp;
        *pp = a->pNext;
        delete a;
        --m_nCount;
        return TRUE;
      }
    }
    return FALSE;
  }
  void RemoveAll() {
    if (m_pHashTable) {
      for (UINT i = 0; i < m_nHashTableSize; ++i) {
        for (CAssoc* a = m_pHashTable[i]; a;) {
          CAssoc* next = a->pNext;
          delete a;
          a = next;
        }
      }
      // The table is freed too, but m_nHashTableSize survives, so the next insertion allocates one
      // with the same number of buckets.
      delete[] m_pHashTable;
      m_pHashTable = nullptr;
    }
    m_nCount = 0;
  }

  // Hands out the marker instead of searching for the first entry; GetNextAssoc does that search
  // on its first call.
  POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
  void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
    CAssoc* a = reinterpret_cast<CAssoc*>(rNextPosition);
    if (rNextPosition == BEFORE_START_POSITION) {
      a = nullptr;
      // The marker is given out only for a map with entries, so this scan finds one as long as the
      // map is not emptied in between. The position passed in must not be NULL.
      for (UINT b = 0; b < m_nHashTableSize && !a; ++b) a = m_pHashTable[b];
    }
    CAssoc* next = a->pNext;
    // At the end of a chain the search goes on from the next bucket. With entries in buckets 1 and
    // 5, it skips 2 to 4, and after 5 it runs off the table and leaves NULL. The successor is
    // fixed here, so the caller may remove the key just returned, but not the one that follows it.
    for (UINT b = a->nHashValue + 1; !next && b < m_nHashTableSize; ++b) next = m_pHashTable[b];
    rNextPosition = reinterpret_cast<POSITION>(next);
    rKey = a->key;
    rValue = a->value;
  }

 private:
  CAssoc* GetAssocAt(ARG_KEY key, UINT& nHash) const {
    // Computed before the table check because operator[] needs the bucket index even when no table
    // is allocated. ARG_KEY is named explicitly so that the string specializations are chosen.
    nHash = HashKey<ARG_KEY>(key) % m_nHashTableSize;
    if (!m_pHashTable) return nullptr;
    for (CAssoc* a = m_pHashTable[nHash]; a; a = a->pNext)
      if (CompareElements(&a->key, &key)) return a;
    return nullptr;
  }

  // Array of m_nHashTableSize chain heads, or NULL when no table is allocated.
  CAssoc** m_pHashTable = nullptr;
  UINT m_nHashTableSize = 17;
  INT_PTR m_nCount = 0;
};

// A map (CMapPtrToPtr, CMapStringToOb ...) whose keys and values are typed pointers.
template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
  using BK = typename BASE_CLASS::BASE_KEY;
  using BAK = typename BASE_CLASS::BASE_ARG_KEY;
  using BV = typename BASE_CLASS::BASE_VALUE;

 public:
  explicit CTypedPtrMap(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
  BOOL Lookup(BAK key, VALUE& rValue) const {
    // Unlike the base Lookup, a miss does overwrite rValue: v stays value-initialized, so a
    // pointer comes back as NULL.
    BV v{};
    BOOL found = BASE_CLASS::Lookup(key, v);
    rValue = (VALUE)v;
    return found;
  }
  // Reinterprets the stored value in place so that assigning through the result updates the map
  // entry. VALUE must therefore have the same representation as the base's value type. A missing
  // key is inserted, as in the base.
  VALUE& operator[](BAK key) { return reinterpret_cast<VALUE&>(BASE_CLASS::operator[](key)); }
  void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt((BAK)key, (BV)newValue); }
  BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey((BAK)key); }
  void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const {
    // The base fills variables of its own types, which are then converted. The position is
    // advanced by the base call.
    BK k{};
    BV v{};
    BASE_CLASS::GetNextAssoc(rPosition, k, v);
    rKey = (KEY)k;
    rValue = (VALUE)v;
  }
};

// ---- the named collections ----

#define MFC_NAMED_ARRAY(name, type, arg_type)  \
  class name : public CArray<type, arg_type> { \
    DECLARE_DYNAMIC(name)                      \
   public:                                     \
    using BASE_TYPE = type;                    \
    name();                                    \
    ~name() override;                          \
  };

// The macro adds the run-time class declaration and BASE_TYPE, which the typed pointer wrappers
// cast to. Scalars and pointers are passed by value and strings by const reference. Removing an
// element from CPtrArray or CObArray drops the pointer and does not delete the object.
MFC_NAMED_ARRAY(CByteArray, BYTE, BYTE)
MFC_NAMED_ARRAY(CWordArray, WORD, WORD)
MFC_NAMED_ARRAY(CDWordArray, DWORD, DWORD)
MFC_NAMED_ARRAY(CUIntArray, UINT, UINT)
MFC_NAMED_ARRAY(CPtrArray, void*, void*)
MFC_NAMED_ARRAY(CObArray, CObject*, CObject*)
MFC_NAMED_ARRAY(CStringArray, CString, const CString&)
#undef MFC_NAMED_ARRAY

#define MFC_NAMED_LIST(name, type, arg_type)                   \
  class name : public CList<type, arg_type> {                  \
    DECLARE_DYNAMIC(name)                                      \
   public:                                                     \
    using BASE_TYPE = type;                                    \
    explicit name(INT_PTR nBlockSize = 10);                    \
    ~name() override;                                          \
  };

MFC_NAMED_LIST(CPtrList, void*, void*)
MFC_NAMED_LIST(CObList, CObject*, CObject*)
MFC_NAMED_LIST(CStringList, CString, const CString&)
#undef MFC_NAMED_LIST

#define MFC_NAMED_MAP(name, key, arg_key, value, arg_value)    \
  class name : public CMap<key, arg_key, value, arg_value> {   \
    DECLARE_DYNAMIC(name)                                      \
   public:                                                     \
    explicit name(INT_PTR nBlockSize = 10);                    \
    ~name() override;                                          \
  };

MFC_NAMED_MAP(CMapStringToPtr, CString, LPCTSTR, void*, void*)
MFC_NAMED_MAP(CMapStringToString, CString, LPCTSTR, CString, LPCTSTR)
MFC_NAMED_MAP(CMapStringToOb, CString, LPCTSTR, CObject*, CObject*)
MFC_NAMED_MAP(CMapPtrToPtr, void*, void*, void*, void*)
MFC_NAMED_MAP(CMapPtrToWord, void*, void*, WORD, WORD)
MFC_NAMED_MAP(CMapWordToPtr, WORD, WORD, void*, void*)
MFC_NAMED_MAP(CMapWordToOb, WORD, WORD, CObject*, CObject*)
#undef MFC_NAMED_MAP

KRT_END_EXPORTS
