#pragma once

// File manager and script runner substitutes shared by the cleaner tests.

#include "platform/file_manager.h"
#include "platform/script_runner.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

// Measures every file by its logical length (its allocated size reported as that), so sparse
// fixtures measure exactly and pass the size floors.
class LogicalSizeFileManager : public platform::PosixFileManager {
 public:
  std::unique_ptr<platform::DirectoryEnumerator> enumerator(const platform::Path& dir,
                                                            platform::EnumerationOptions options) const override {
    auto inner = PosixFileManager::enumerator(dir, options);
    if (!inner) return nullptr;
    return std::make_unique<LogicalSizes>(std::move(inner));
  }

 private:
  class LogicalSizes : public platform::DirectoryEnumerator {
   public:
    explicit LogicalSizes(std::unique_ptr<platform::DirectoryEnumerator> inner) : inner_(std::move(inner)) {}
    const platform::EnumeratedEntry* next() override {
      const platform::EnumeratedEntry* entry = inner_->next();
      if (!entry) return nullptr;
      entry_ = *entry;
      entry_.allocatedSize = entry_.logicalSize;
      return &entry_;
    }
    void skipDescendants() override { inner_->skipDescendants(); }

   private:
    std::unique_ptr<platform::DirectoryEnumerator> inner_;
    platform::EnumeratedEntry entry_;
  };
};

// Records every script and every program asked to run as the administrator ("pkexec" and its
// words, spaced), and runs none: the administrator's prompt counts as dismissed.
class RecordingScriptRunner : public platform::ScriptRunner {
 public:
  bool run(const std::string& source) override {
    std::lock_guard lock(mutex_);
    scripts.push_back(source);
    return true;
  }
  int runAsAdministrator(const std::vector<std::string>& argv) override {
    std::string words = "pkexec";
    for (const std::string& word : argv) words += " " + word;
    std::lock_guard lock(mutex_);
    scripts.push_back(words);
    return 126;
  }
  std::vector<std::string> scripts;

 private:
  std::mutex mutex_;
};

}  // namespace testing_support
