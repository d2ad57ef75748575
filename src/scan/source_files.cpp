#include "scan/source_files.h"

#include <utility>

#include "base/diagnostics.h"

namespace tarvik {

namespace {

// Files held in memory stand on a device of their own, numbered in the order they were added.
constexpr std::uint64_t memory_device = 1;

}  // namespace

void MemoryIncludes::add(std::string name, std::string text) {
  const auto found = files_.find(name);
  if (found != files_.end()) {
    found->second.text = std::move(text);
    return;
  }
  // Entries are not removed and a replaced text keeps its number, so the size plus one is still
  // unused: 1 for the first file, 2 for the second.
  const std::uint64_t inode = files_.size() + 1;
  files_.emplace(std::move(name), Entry{std::move(text), inode});
}

FileIdentity MemoryIncludes::identity(const std::string& name) const {
  const auto found = files_.find(name);
  if (found == files_.end()) return {};
  return {memory_device, found->second.inode};
}

std::string MemoryIncludes::read(const std::string& path, SourceFile& file) const {
  const auto found = files_.find(path);
  if (found == files_.end()) return "Cannot open include file: " + path;
  file.text = found->second.text;
  file.identity = {memory_device, found->second.inode};
  return {};
}

SourceFiles::SourceFiles(std::string main_name, FileIdentity main_identity,
                         const IncludeResolver* resolver)
    : resolver_(resolver) {
  // Held by pointer, so that a reference returned by enter stays valid when files_ grows.
  auto main = std::make_unique<SourceFile>();
  main->name = std::move(main_name);
  main->identity = main_identity;
  files_.push_back(std::move(main));
  open_.push_back(0);
}

std::string SourceFiles::resolve(std::string_view includer, std::string_view name) {
  if (name.starts_with('/')) return std::string(name);
  const std::size_t slash = includer.rfind('/');
  // The slash is kept and ".." is not reduced: "b.inc" named in "lib/a.inc" gives "lib/b.inc".
  std::string path(slash == std::string_view::npos ? std::string_view()
                                                   : includer.substr(0, slash + 1));
  path.append(name);
  return path;
}

const SourceFile& SourceFiles::enter(std::string_view name, Pass pass, Diagnostics& diag) {
  if (pass == Pass::emit && replayed_ < entered_.size()) {
    // The second pass reads the lines the first pass read, so its directives name the same
    // files in the same order.
    const std::uint16_t number = entered_[replayed_++];
    open_.push_back(number);
    return *files_[number];
  }
  if (depth() >= max_include_depth) diag.fatal("Include files nested deeper than 16 levels");
  const std::string path = resolve(files_[current()]->name, name);
  if (resolver_ == nullptr) diag.fatal("Cannot include " + path + ": this run reads no files");

  auto file = std::make_unique<SourceFile>();
  file->name = path;
  const std::string failure = resolver_->read(path, *file);
  if (!failure.empty()) diag.fatal(failure);

  // Identities are compared rather than names, so a cycle through another spelling of the path is
  // found too.
  for (const std::uint16_t open : open_) {
    if (files_[open]->identity == file->identity)
      diag.fatal("Include file includes itself: " + path);
  }
  // A file included again under the same name keeps its first number and its first text.
  const auto same = by_name_.find(path);
  std::uint16_t number = 0;
  if (same != by_name_.end() && files_[same->second]->identity == file->identity) {
    number = same->second;
  } else {
    if (files_.size() >= max_files) diag.fatal("More than 65535 include files");
    number = static_cast<std::uint16_t>(files_.size());
    by_name_.insert_or_assign(path, number);
    files_.push_back(std::move(file));
  }
  // Recorded for a repeated file as well, since the second pass takes one number per directive.
  entered_.push_back(number);
  open_.push_back(number);
  return *files_[number];
}

const SourceFile* SourceFiles::try_enter(std::string_view name, Pass pass, Diagnostics& diag) {
  // The main source is never entered again (it would include itself): its number marks a
  // directive whose file could not be read.
  constexpr std::uint16_t not_read = 0;
  if (pass == Pass::emit && replayed_ < entered_.size()) {
    if (entered_[replayed_] == not_read) {
      ++replayed_;
      return nullptr;
    }
    return &enter(name, pass, diag);
  }
  if (resolver_ == nullptr) {
    entered_.push_back(not_read);
    return nullptr;
  }
  SourceFile probe;
  const std::string path = resolve(files_[current()]->name, name);
  if (!resolver_->read(path, probe).empty()) {
    entered_.push_back(not_read);
    return nullptr;
  }
  return &enter(name, pass, diag);
}

void SourceFiles::leave() {
  // The main source stays at the bottom, as current and depth need a chain that is not empty.
  if (open_.size() > 1) open_.pop_back();
}

void SourceFiles::rewind() {
  open_.resize(1);
  replayed_ = 0;
}

}  // namespace tarvik
