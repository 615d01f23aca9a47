// The items of a combo box's list, in list order, held in blocks of a bounded size: an insertion or
// a deletion anywhere moves at most one block, and an item is found by its index in a few steps.
// So a sorted list filled in any order (a hand-edited settings file) costs n log n, not n squared.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace vorla::emu::detail {

class ItemList {
  public:
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    const std::string& operator[](size_t index) const {
        const size_t block = BlockOf(index);
        return blocks_[block][index - starts_[block]];
    }

    // Inserts text before the item at index (at the end for index == size()).
    void insert(size_t index, std::string text) {
        if (blocks_.empty()) {
            blocks_.emplace_back();
            starts_.push_back(0);
        }
        size_t block = index == count_ ? blocks_.size() - 1 : BlockOf(index);
        auto& items = blocks_[block];
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(index - starts_[block]), std::move(text));
        ++count_;
        for (size_t b = block + 1; b < starts_.size(); ++b) ++starts_[b];
        if (items.size() > 2 * BlockSize) Split(block);
    }

    void erase(size_t index) {
        const size_t block = BlockOf(index);
        auto& items = blocks_[block];
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(index - starts_[block]));
        --count_;
        for (size_t b = block + 1; b < starts_.size(); ++b) --starts_[b];
        if (items.empty()) {
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block));
            starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(block));
        }
    }

    void clear() {
        blocks_.clear();
        starts_.clear();
        count_ = 0;
    }

    // The index of the first item for which after(item) holds, where it holds for a suffix of the
    // list (a binary search, as std::partition_point).
    template <typename Predicate> size_t PartitionPoint(Predicate after) const {
        const auto block =
            std::partition_point(blocks_.begin(), blocks_.end(),
                                 [&](const std::vector<std::string>& b) { return !after(b.back()); });
        if (block == blocks_.end()) return count_;
        const auto item = std::partition_point(block->begin(), block->end(),
                                               [&](const std::string& text) { return !after(text); });
        const size_t b = static_cast<size_t>(block - blocks_.begin());
        return starts_[b] + static_cast<size_t>(item - block->begin());
    }

  private:
    static constexpr size_t BlockSize = 512;

    // The block that holds index (index < size()).
    size_t BlockOf(size_t index) const {
        return static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), index) -
                                   starts_.begin()) -
               1;
    }

    void Split(size_t block) {
        auto& items = blocks_[block];
        std::vector<std::string> tail(std::make_move_iterator(items.begin() + BlockSize),
                                      std::make_move_iterator(items.end()));
        items.resize(BlockSize);
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block + 1), std::move(tail));
        starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(block + 1), starts_[block] + BlockSize);
    }

    std::vector<std::vector<std::string>> blocks_; // none of them empty
    std::vector<size_t> starts_;                   // the index of each block's first item
    size_t count_ = 0;
};

} // namespace vorla::emu::detail
