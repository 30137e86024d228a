// VChainListOf<T>: the list on a doubly linked chain, one node per element;
// VChainListPtrOf<T> is its owning variant. VChainIteratorOf<T> walks it by
// following the links.
//
// Chosen where elements come and go at either end or in the middle and the
// list is walked rather than indexed. Each node comes from the program-wide
// allocator (so an exhausted allocator raises std::bad_alloc) and is freed
// when its element is removed; every insertion allocates before it links, so
// a failure leaves the list as it was. Positional operations walk from the
// nearer end.
//
// Where the chained kind differs from the array kind (both stand):
// - the uniqueness test goes through Lookup, so nulls are never refused, and
//   InsertAfter / InsertBefore test it only when the anchor is absent;
// - an absent anchor appends; GetNextOf of an absent element answers empty;
// - RemoveAll without keep deletes from the first element to the last;
//   Remove unlinks the node before deleting its element;
// - the list's own searches compare the stored values directly.
#pragma once

#include <cstring>

#include "framework/core/VListOf.h"
#include "platform/Memory.h"

template <typename T>
struct VChainNode {
  VChainNode* previous;
  VChainNode* next;
  T element;

  static void* operator new(std::size_t size) { return platform::NewObjectMemory(size); }
  static void operator delete(void* p) noexcept { platform::DisposeObjectMemory(p); }
};

template <typename T>
class VChainIteratorOf;

template <typename T>
class VChainListOf : public VListOf<T> {
 public:
  using Node = VChainNode<T>;
  // Compares the elements at a and b with the caller's data word; exactly 1
  // means a belongs after b.
  using CompareProc = SInt32 (*)(const T* a, const T* b, SInt32 data);

  explicit VChainListOf(SInt16 kind = -1) : VListOf<T>(kind) {}
  // Frees every node; no element is touched, also in an owning list.
  ~VChainListOf() override { VChainListOf<T>::RemoveAll(true); }

  SInt32 GetCount() const override { return fCount; }
  VItemRef* NewIterator() override { return new VItemRefOf<T>(this); }
  using VValueMultiple::NewIterator;
  bool IsEmpty() const override { return fCount == 0; }
  void AddTail(const T& e) override { this->Add(e); }

  void AddHead(const T& e) override {
    if (Refuses(e)) return;
    Node* node = new Node{nullptr, fFirst, e};
    if (fFirst) fFirst->previous = node;
    fFirst = node;
    if (!fLast) fLast = node;
    ++fCount;
  }

  void Add(const T& e) override {
    if (Refuses(e)) return;
    Node* node = new Node{fLast, nullptr, e};
    if (fLast) fLast->next = node;
    fLast = node;
    if (!fFirst) fFirst = node;
    ++fCount;
  }

  void Insert(const T& e, SInt32 pos) override {
    if (Refuses(e)) return;
    if (pos <= 1) {
      this->AddHead(e);
    } else if (pos > fCount) {
      this->Add(e);
    } else {
      Node* at = NodeAt(pos);
      Node* node = new Node{at->previous, at, e};
      at->previous->next = node;
      at->previous = node;
      ++fCount;
    }
  }

  T GetFirst() const override { return fFirst ? fFirst->element : EmptyElementOf<T>(); }
  T GetLast() const override { return fLast ? fLast->element : EmptyElementOf<T>(); }
  T GetAt(SInt32 pos) const override {
    if (pos <= 0 || pos > fCount) return EmptyElementOf<T>();
    return NodeAt(pos)->element;
  }
  void SetAt(const T& e, SInt32 pos) override {
    if (pos <= 0 || pos > fCount) return;
    NodeAt(pos)->element = e;
  }

  void RemoveAt(SInt32 pos, bool keep) override {
    if (pos <= 0 || pos > fCount) return;
    Node* node = NodeAt(pos);
    if (!keep) this->DeleteElement(&node->element);  // still linked
    Unlink(node);
    delete node;
    --fCount;
  }

  void RemoveAll(bool keep) override {
    // The chain is detached first, so a deletion that looks at the list
    // finds it empty rather than walking freed nodes.
    Node* node = fFirst;
    fFirst = fLast = nullptr;
    fCount = 0;
    while (node) {
      Node* next = node->next;
      if (!keep) this->DeleteElement(&node->element);
      delete node;
      node = next;
    }
  }

  VIteratorOf<T>* NewIteratorAt(SInt32 pos) override;

  void InsertAfter(const T& e, const T& existing) override {
    Node* found = FindNode(existing, nullptr);
    if (!found) {
      this->Add(e);
      return;
    }
    Node* node = new Node{found, found->next, e};
    if (found->next)
      found->next->previous = node;
    else
      fLast = node;
    found->next = node;
    ++fCount;
  }

  void InsertBefore(const T& e, const T& existing) override {
    Node* found = FindNode(existing, nullptr);
    if (!found) {
      this->Add(e);
      return;
    }
    Node* node = new Node{found->previous, found, e};
    if (found->previous)
      found->previous->next = node;
    else
      fFirst = node;
    found->previous = node;
    ++fCount;
  }

  SInt32 Find(const T& e) const override {
    SInt32 pos = 0;
    return FindNode(e, &pos) ? pos : 0;
  }
  T Lookup(const T& key) const override {
    Node* node = FindNode(key, nullptr);
    return node ? node->element : EmptyElementOf<T>();
  }
  T GetNextOf(const T& e) const override {
    Node* node = FindNode(e, nullptr);
    return node && node->next ? node->next->element : EmptyElementOf<T>();
  }
  T GetPreviousOf(const T& e) const override {
    Node* node = FindNode(e, nullptr);
    return node && node->previous ? node->previous->element : EmptyElementOf<T>();
  }

  void Remove(const T& e, bool keep) override {
    Node* node = FindNode(e, nullptr);
    if (!node) return;
    Unlink(node);
    if (!keep) this->DeleteElement(&node->element);
    delete node;
    --fCount;
  }

  bool IsUnique() const override { return fUnique; }
  void SetUnique(bool unique) override { fUnique = unique; }

  // Bubble sort in place: neighbours change places exactly when compare of
  // the first with the second answers 1; passes repeat until one exchanges
  // nothing. Stable; only elements move (nodes, links and count stay).
  void Sort(CompareProc compare, SInt32 data) {
    if (fCount < 2) return;
    bool exchanged = true;
    while (exchanged) {
      exchanged = false;
      for (Node* node = fFirst; node->next; node = node->next) {
        if (compare(&node->element, &node->next->element, data) == 1) {
          T t = node->element;
          node->element = node->next->element;
          node->next->element = t;
          exchanged = true;
        }
      }
    }
  }

  // Moves every element of other to the end of this list, node by node
  // relinked (nothing is allocated, copied or deleted), leaving other empty.
  // A view sets its child list aside this way while a copy of it runs and
  // puts it back afterwards. The elements keep other's order; this list's
  // uniqueness rule is not applied to them.
  void TakeElements(VChainListOf<T>& other) {
    if (&other == this || other.fCount == 0) return;
    if (fLast) {
      fLast->next = other.fFirst;
      other.fFirst->previous = fLast;
    } else {
      fFirst = other.fFirst;
    }
    fLast = other.fLast;
    fCount += other.fCount;
    other.fFirst = other.fLast = nullptr;
    other.fCount = 0;
  }

  Node* GetFirstNode() const { return fFirst; }
  Node* GetLastNode() const { return fLast; }
  // The node at 1 <= pos <= count, walking from the nearer end.
  Node* NodeAt(SInt32 pos) const {
    Node* node;
    if (pos > fCount / 2) {
      node = fLast;
      for (SInt32 i = fCount - pos; i > 0 && node; --i) node = node->previous;
    } else {
      node = fFirst;
      for (SInt32 i = pos - 1; i > 0 && node; --i) node = node->next;
    }
    return node;
  }

 private:
  static bool SameValue(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

  // Under the keep-unique rule an element counts as present when Lookup
  // answers a non-empty value, so nulls are never refused.
  bool Refuses(const T& e) const {
    if (!fUnique) return false;
    const T found = this->Lookup(e);
    const T empty = EmptyElementOf<T>();
    return !SameValue(found, empty);
  }

  Node* FindNode(const T& e, SInt32* position) const {
    SInt32 pos = 1;
    for (Node* node = fFirst; node; node = node->next, ++pos) {
      if (SameValue(node->element, e)) {
        if (position) *position = pos;
        return node;
      }
    }
    return nullptr;
  }

  void Unlink(Node* node) {
    if (node == fFirst)
      fFirst = node->next;
    else
      node->previous->next = node->next;
    if (node == fLast)
      fLast = node->previous;
    else
      node->next->previous = node->previous;
  }

  Node* fFirst = nullptr;
  Node* fLast = nullptr;
  SInt32 fCount = 0;
  bool fUnique = false;
};

// The owning chained list of object pointers: an element removed without the
// keep flag has its object deleted; destroying the list deletes nothing.
template <typename T>
class VChainListPtrOf : public VChainListOf<T> {
 public:
  static_assert(std::is_pointer_v<T>, "an owning list holds pointers");
  explicit VChainListPtrOf(SInt16 kind = -1) : VChainListOf<T>(kind) {}
  ~VChainListPtrOf() override = default;

  bool ElementsEqual(const T* a, const T* b) const override { return *a == *b; }
  void DeleteElement(T* element) override {
    if (*element) delete *element;
  }
};

// Walks a chained list by its node links. After running off the end it stays
// off (answering empty) until it is re-seated: SetList, First, Last,
// SetPosition or SeekTo. A removal of the node it stands on frees that node:
// re-seat before the next step.
template <typename T>
class VChainIteratorOf : public VIteratorOf<T> {
 public:
  using Node = VChainNode<T>;

  explicit VChainIteratorOf(VChainListOf<T>* list) { VChainIteratorOf<T>::SetList(list); }
  ~VChainIteratorOf() override = default;

  // Only chained lists can be walked by node.
  void SetList(VListOf<T>* list) override {
    fList = dynamic_cast<VChainListOf<T>*>(list);
    fPosition = -1;
    fNode = fList ? BeforeFirst() : nullptr;
  }
  T Next() override {
    if (!fNode) return EmptyElementOf<T>();
    if (fNode == BeforeFirst()) {
      fNode = fList->GetFirstNode();
      fPosition = 1;
    } else {
      fNode = fNode->next;
      ++fPosition;
    }
    return Answer();
  }
  T Current() override {
    if (!fNode) return EmptyElementOf<T>();
    if (fNode == BeforeFirst()) return First();
    return fNode->element;
  }
  T Previous() override {
    if (!fNode) return EmptyElementOf<T>();
    if (fNode == BeforeFirst()) {
      fNode = fList->GetLastNode();
      fPosition = fList->GetCount();
    } else {
      fNode = fNode->previous;
      --fPosition;
    }
    return Answer();
  }
  T First() override {
    if (!fList) return EmptyElementOf<T>();
    fNode = fList->GetFirstNode();
    fPosition = 1;
    return Answer();
  }
  T Last() override {
    if (!fList) return EmptyElementOf<T>();
    fNode = fList->GetLastNode();
    fPosition = fList->GetCount();
    return Answer();
  }
  void SeekTo(const T& value) override {
    if (!fList) return;
    fNode = fList->GetFirstNode();
    fPosition = 1;
    while (fNode && !fList->ElementsEqual(&value, &fNode->element)) {
      fNode = fNode->next;
      ++fPosition;
    }
    if (!fNode) fPosition = 0;
  }
  void SetPosition(SInt32 pos) override {
    if (!fList) return;
    if (pos == -1) {
      fNode = BeforeFirst();
      fPosition = -1;
    } else if (pos < 1 || pos > fList->GetCount()) {
      fNode = nullptr;
      fPosition = 0;
    } else {
      fPosition = pos;
      fNode = fList->NodeAt(pos);
    }
  }
  SInt32 GetPosition() const override { return fPosition; }

 private:
  // The all-ones node marks the state before the first node.
  static Node* BeforeFirst() { return reinterpret_cast<Node*>(~std::uintptr_t(0)); }
  T Answer() {
    if (fNode) return fNode->element;
    fPosition = 0;
    return EmptyElementOf<T>();
  }

  VChainListOf<T>* fList = nullptr;
  Node* fNode = nullptr;
  SInt32 fPosition = -1;
};

template <typename T>
VIteratorOf<T>* VChainListOf<T>::NewIteratorAt(SInt32 pos) {
  auto* it = new VChainIteratorOf<T>(this);
  it->SetPosition(pos);
  return it;
}
