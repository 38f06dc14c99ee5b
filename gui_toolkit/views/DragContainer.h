#pragma once
// CDragContainer: what a view receives with a drop (onDragEnter, onDragMove,
// onDragLeave, onDrop): the dragged data, as either one text item or the
// dropped files as UTF-8 paths.
//
// The data comes from an IDragDataSource that the window layer builds over
// the platform's drag (XDND); the container does not own it, and the source
// lives from drag enter until leave or drop. Text wins over files when the
// source offers both. Items are handed out one at a time: first() restarts,
// next() continues; the returned bytes stay valid until the next call or the
// container's deletion. A view that keeps the container past the call
// retains it.
//
// Item types: 1 text (its bytes and the terminating zero), 0 a file (a path
// without the terminator in the size), -1 no item, -2 no data source.
//
// Threads: GUI thread.
#include <cstdint>
#include <string>

#include "gui_toolkit/graphics/BaseObject.h"

namespace Gui {

enum : int32_t { kDragTypeFile = 0, kDragTypeText = 1, kDragTypeNone = -1, kDragTypeNoData = -2 };

class IDragDataSource {
 public:
  // The dragged text, when the drag carries text.
  virtual bool getText(std::string& text) = 0;
  // Number of dropped files (0 when the drag carries none).
  virtual int32_t getFileCount() = 0;
  // File i as a UTF-8 path; false when there is no such file or it cannot be
  // read.
  virtual bool getFile(int32_t index, std::string& path) = 0;

 protected:
  ~IDragDataSource() = default;
};

class CDragContainer : public CBaseObject {
 public:
  explicit CDragContainer(IDragDataSource* source);
  ~CDragContainer() override;
  CDragContainer(const CDragContainer&) = delete;
  CDragContainer& operator=(const CDragContainer&) = delete;

  virtual const void* first(int32_t& size, int32_t& type);
  virtual const void* next(int32_t& size, int32_t& type);
  // -2 without a source, 1 for text, else 0; the index is not used (all
  // items of a drag have one type).
  virtual int32_t getDataType(int32_t index) const;
  virtual int32_t getCount() const { return count_; }

 private:
  IDragDataSource* source_;
  int32_t count_ = 0;
  int32_t index_ = 0;
  std::string current_;
};

}  // namespace Gui
