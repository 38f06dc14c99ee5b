/*
 * Walks the items of a drag by asking the source afresh on each call. The constructor takes the
 * count once, while next checks for text before files and copies the item into current_, whose
 * buffer it returns.
 */
#include "gui_toolkit/views/DragContainer.h"

namespace Gui {

CDragContainer::CDragContainer(IDragDataSource* source) : source_(source) {
  if (!source_) return;
  std::string text;
  if (source_->getText(text)) {
    count_ = 1;
  } else {
    const int32_t files = source_->getFileCount();
    count_ = files > 0 ? files : 0;
  }
}

CDragContainer::~CDragContainer() = default;

const void* CDragContainer::first(int32_t& size, int32_t& type) {
  index_ = 0;
  return next(size, type);
}

const void* CDragContainer::next(int32_t& size, int32_t& type) {
  if (!source_) {
    type = kDragTypeNoData;
    return nullptr;
  }
  current_.clear();
  size = 0;
  type = kDragTypeNone;
  std::string text;
  const bool isText = source_->getText(text);
  if (!isText && source_->getFileCount() <= 0) return nullptr;
  // The index moves only once the drag is known to offer something. For text, index 0 yields the
  // item; the following call sees i == 1 and ends the walk with type still kDragTypeNone.
  const int32_t i = index_++;
  if (isText) {
    if (i != 0) return nullptr;
    current_ = std::move(text);
    size = int32_t(current_.size() + 1);  // the terminator is part of the item
    type = kDragTypeText;
  } else {
    if (!source_->getFile(i, current_)) {
      current_.clear();
      return nullptr;
    }
    size = int32_t(current_.size());
    type = kDragTypeFile;
  }
  return current_.c_str();
}

int32_t CDragContainer::getDataType(int32_t) const {
  if (!source_) return kDragTypeNoData;
  std::string text;
  return source_->getText(text) ? kDragTypeText : kDragTypeFile;
}

}  // namespace Gui
