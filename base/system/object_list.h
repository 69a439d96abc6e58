// The owning list of a document's layers (and of a vector layer's shapes, an overlay's materials,
// a 3D scene's objects): 1024 fixed slots in order, a current index, and one selected flag per
// item kept beside it through every reordering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace neet {

constexpr int32_t kPtrListCapacity = 1024;

// A fixed-capacity list of owned pointers. Reorderings check every argument first and change
// nothing when one is bad, so an element is never lost or held twice.
template <class T>
class CPtrList1024 {
public:
    CPtrList1024() : items(new (std::nothrow) T*[kPtrListCapacity]()) {}
    ~CPtrList1024() {
        Clear();
        delete[] items;
    }
    CPtrList1024(const CPtrList1024&) = delete;
    CPtrList1024& operator=(const CPtrList1024&) = delete;

    int32_t GetCount() const { return count; }
    int32_t GetCurrent() const { return current; }
    // Out-of-range indices are ignored.
    void SetCurrent(int32_t i) {
        if (i >= 0 && i < count) current = i;
    }
    T* Get(int32_t i) const { return (i >= 0 && i < count) ? items[i] : nullptr; }

    // Puts element at i in place of the one there and hands that one back, not destroyed: its
    // owner now is the caller. Null, nothing changed, for an index outside the list or no element.
    T* Exchange(int32_t i, T* element) {
        if (!element || i < 0 || i >= count) return nullptr;
        T* old = items[i];
        items[i] = element;
        return old;
    }

    // A new element at i; an index that is not a move target (count, negative, past the end)
    // leaves it at the end. It becomes current. Null when full or out of memory.
    T* Add(int32_t i) {
        if (!items || count >= kPtrListCapacity) return nullptr;
        T* element = new (std::nothrow) T();
        if (!element) return nullptr;
        const int32_t at = count;
        items[at] = element;
        current = at;
        ++count;
        Move(i, at);
        return element;
    }

    bool RemoveAt(int32_t i) {
        if (i < 0 || i >= count) return false;
        delete items[i];
        std::memmove(items + i, items + i + 1, sizeof(T*) * static_cast<size_t>(count - i - 1));
        --count;
        items[count] = nullptr;
        if (current >= count) --current;
        if (current < 0) current = 0;
        return true;
    }

    // The element at from ends at to; the others keep their order. It becomes current.
    bool Move(int32_t to, int32_t from) {
        if (count < 2 || to == from || to < 0 || to >= count || from < 0 || from >= count)
            return false;
        T* element = items[from];
        if (from < to)
            std::memmove(items + from, items + from + 1,
                         sizeof(T*) * static_cast<size_t>(to - from));
        else
            std::memmove(items + to + 1, items + to, sizeof(T*) * static_cast<size_t>(from - to));
        items[to] = element;
        current = to;
        return true;
    }

    // The run of n elements from first goes, in order, before the element that stood at to
    // (to == count: to the end); the last of the run becomes current. A run that leaves the list,
    // an empty run, or a position inside the run is refused.
    bool MoveBlock(int32_t to, int32_t first, int32_t n) {
        if (count < 2 || to == first || to < 0 || to > count || first < 0 || first >= count)
            return false;
        if (n < 1 || n > count - first) return false;
        if (to > first && to < first + n) return false;
        T* copy[kPtrListCapacity];
        std::memcpy(copy, items, sizeof(T*) * static_cast<size_t>(count));
        // The list without the run, then the run put back at its place in that list.
        int32_t at = to >= first ? to - n : to;
        int32_t w = 0;
        for (int32_t r = 0; r < count; ++r) {
            if (w == at) {
                for (int32_t k = 0; k < n; ++k) items[w++] = copy[first + k];
            }
            if (r >= first && r < first + n) continue;
            items[w++] = copy[r];
        }
        if (w == at) {
            for (int32_t k = 0; k < n; ++k) items[w++] = copy[first + k];
        }
        current = at + n - 1;
        return true;
    }

    // The listed elements (strictly ascending indices inside the list) go together, in order,
    // to pos when pos lies before the first of them, else to pos minus their number; the rest
    // keep their order around them. The current index keeps its number.
    bool MoveIndicesTo(int32_t pos, const std::vector<int32_t>& indices) {
        if (count < 2 || indices.empty() || indices.size() > static_cast<size_t>(count))
            return false;
        const int32_t n = static_cast<int32_t>(indices.size());
        for (int32_t k = 0; k < n; ++k) {
            if (indices[k] < 0 || indices[k] >= count) return false;
            if (k > 0 && indices[k] <= indices[k - 1]) return false;
        }
        if (pos < 0) pos = 0;
        if (pos > count) pos = count;
        int32_t start = pos;
        if (pos >= indices[0]) {
            start = pos - n;
            if (start < 0) start = 0;
            if (start > count - n) start = count - n;
        }
        T* copy[kPtrListCapacity];
        std::memcpy(copy, items, sizeof(T*) * static_cast<size_t>(count));
        for (int32_t k = 0; k < n; ++k) {
            items[start + k] = copy[indices[k]];
            copy[indices[k]] = nullptr;
        }
        int32_t r = 0;
        for (int32_t w = 0; w < count; ++w) {
            if (w >= start && w < start + n) continue;
            while (!copy[r]) ++r;
            items[w] = copy[r++];
        }
        return true;
    }

    void Clear() {
        for (int32_t i = 0; i < count; ++i) {
            delete items[i];
            items[i] = nullptr;
        }
        count = 0;
        current = 0;
    }

private:
    T** items;
    int32_t count = 0;
    int32_t current = 0;
};

// Owned items in order with a current index and one selected flag per item. Every operation
// applies a reordering to the flags and the items alike, and those that change the membership
// leave a non-empty list with its current item selected.
template <class T>
class CObjectList {
public:
    CObjectList() = default;
    CObjectList(const CObjectList&) = delete;
    CObjectList& operator=(const CObjectList&) = delete;

    int32_t GetCount() const { return items.GetCount(); }
    T* GetItem(int32_t i) const { return items.Get(i); }
    // -1 when the list is empty.
    int32_t GetCurrent() const { return items.GetCount() > 0 ? items.GetCurrent() : -1; }
    T* GetCurrentItem() const { return items.Get(items.GetCurrent()); }
    // Makes i current in both lists; out-of-range indices are ignored.
    void SetCurrent(int32_t i) {
        items.SetCurrent(i);
        flags.SetCurrent(i);
    }

    // A new item at i (at the end for an index outside 0..count-1), current and alone selected.
    // Null, nothing changed, when the list is full or memory runs out.
    T* Insert(int32_t i) {
        if (items.GetCount() >= kPtrListCapacity) return nullptr;
        if (!flags.Add(i)) return nullptr;
        T* item = items.Add(i);
        if (!item) {
            flags.RemoveAt(flags.GetCurrent());
            FixSelection();
            return nullptr;
        }
        ClearSelection();
        FixSelection();
        return item;
    }
    T* Append(int32_t* index) {
        T* item = Insert(items.GetCount());
        if (item && index) *index = items.GetCurrent();
        return item;
    }

    // Item i becomes the given one, every selected flag is cleared and the current item is
    // selected again; the item that was there is handed back, not destroyed. Null, nothing
    // changed, for an index outside the list or no item.
    T* Exchange(int32_t i, T* item) {
        T* old = items.Exchange(i, item);
        if (!old) return nullptr;
        ClearSelection();
        FixSelection();
        return old;
    }

    // Removes and destroys item i; an index outside the list changes nothing, selection included.
    bool RemoveAt(int32_t i) {
        if (i < 0 || i >= items.GetCount()) return false;
        flags.RemoveAt(i);
        const bool removed = items.RemoveAt(i);
        FixSelection();
        return removed;
    }
    bool Move(int32_t to, int32_t from) {
        flags.Move(to, from);
        return items.Move(to, from);
    }
    // Both lists at once; the inner lists refuse the same arguments, so they never part.
    bool MoveBlock(int32_t to, int32_t first, int32_t n) {
        flags.MoveBlock(to, first, n);
        return items.MoveBlock(to, first, n);
    }
    bool MoveIndicesTo(int32_t pos, const std::vector<int32_t>& indices) {
        flags.MoveIndicesTo(pos, indices);
        return items.MoveIndicesTo(pos, indices);
    }

    void SelectOnly(int32_t i) {
        if (i < 0 || i >= items.GetCount()) return;
        ClearSelection();
        *flags.Get(i) = 1;
        FixSelection();
    }
    void ClearSelection() {
        for (int32_t i = 0; i < flags.GetCount(); ++i) *flags.Get(i) = 0;
    }
    bool IsSelected(int32_t i) const {
        const uint8_t* flag = flags.Get(i);
        return flag && *flag != 0;
    }
    // Sets or clears one flag, as the panel's multi-selection does; the invariant is the
    // caller's to restore (FixSelection) once it is done.
    void SetSelected(int32_t i, bool on) {
        if (uint8_t* flag = flags.Get(i)) *flag = on ? 1 : 0;
    }
    std::vector<int32_t> GetSelectedIndices() const {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < flags.GetCount(); ++i)
            if (*flags.Get(i)) out.push_back(i);
        return out;
    }
    // The current index and the selected flags, to put back when a change is taken back.
    struct TSelectionState {
        int32_t current = -1;
        std::vector<int32_t> selected;
    };
    TSelectionState SaveSelection() const {
        return TSelectionState{GetCurrent(), GetSelectedIndices()};
    }
    void RestoreSelection(const TSelectionState& state) {
        ClearSelection();
        for (int32_t i : state.selected) SetSelected(i, true);
        SetCurrent(state.current);
        FixSelection();
    }
    int32_t CountSelected() const {
        int32_t n = 0;
        for (int32_t i = 0; i < flags.GetCount(); ++i) n += *flags.Get(i) ? 1 : 0;
        return n;
    }

    // With nothing selected the current item becomes the selection; a current item that is not
    // selected gives way to the topmost selected one.
    void FixSelection() {
        const int32_t n = items.GetCount();
        if (n == 0) return;
        const int32_t cur = items.GetCurrent();
        if (CountSelected() == 0 && cur >= 0 && cur < n) {
            flags.SetCurrent(cur);
            *flags.Get(cur) = 1;
        }
        if (IsSelected(cur)) return;
        for (int32_t i = n - 1; i >= 0; --i) {
            if (IsSelected(i)) {
                SetCurrent(i);
                return;
            }
        }
    }

    // Destroys every item and flag.
    void Clear() {
        items.Clear();
        flags.Clear();
    }

    // The document's names for the same operations.
    T* AppendNewLayer(int32_t* index) { return Append(index); }
    T* InsertNewLayerAt(int32_t i) { return Insert(i); }
    void DeleteAllLayers() { Clear(); }

    // The inner lists, for callers that move the flags and the items themselves.
    CPtrList1024<T>& GetItems() { return items; }
    CPtrList1024<uint8_t>& GetFlags() { return flags; }
    const CPtrList1024<T>& GetItems() const { return items; }
    const CPtrList1024<uint8_t>& GetFlags() const { return flags; }

private:
    CPtrList1024<T> items;
    CPtrList1024<uint8_t> flags;
};

class CMangaLayer;
// The document's layer list, bottom (index 0) to top.
using CMangaObjectList = CObjectList<CMangaLayer>;

}  // namespace neet
