// The compact binary encoding of the state that the shared live files hold: fixed-width
// numbers in host order, counted maps, byte strings and texts. A reader that runs past its
// input stops reading and reports it (ok() false); nothing it gives then is trusted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Writes into a buffer of its own, or into one the caller keeps from one encoding to the
// next (its room stays, so that an encoding of the same size allocates nothing).
class Writer {
 public:
  Writer() : out_(own_) {}
  explicit Writer(std::string& into) : out_(into) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { out_.resize(used_); }

  void U8(uint8_t v) { *Room(1) = static_cast<char>(v); }
  template <class T>
  void Num(T v) {
    std::memcpy(Room(sizeof(T)), &v, sizeof(T));
  }
  template <class K, class V>
  void Map(const std::map<K, V>& m) {
    Num(static_cast<uint32_t>(m.size()));
    for (const auto& [k, v] : m) {
      char* p = Room(sizeof(K) + sizeof(V));
      std::memcpy(p, &k, sizeof(K));
      std::memcpy(p + sizeof(K), &v, sizeof(V));
    }
  }
  void Bytes(const std::vector<uint8_t>& v) {
    Num(static_cast<uint32_t>(v.size()));
    Raw(v.data(), v.size());
  }
  void Text(std::string_view s) {
    Num(static_cast<uint32_t>(s.size()));
    Raw(s.data(), s.size());
  }
  void Texts(const std::set<std::string>& s) {
    Num(static_cast<uint32_t>(s.size()));
    for (const auto& t : s) Text(t);
  }
  void Raw(const void* p, size_t n) {
    if (n) std::memcpy(Room(n), p, n);
  }
  std::string Take() {
    out_.resize(used_);
    used_ = 0;
    return std::move(out_);
  }
  void Reserve(size_t n) {
    if (out_.size() < n) out_.resize(n);
  }
  // What is written so far.
  std::string_view Written() const { return {out_.data(), used_}; }

 private:
  // n bytes at the end of what is written; the buffer grows by doubling.
  char* Room(size_t n) {
    if (out_.size() - used_ < n) [[unlikely]]
      Grow(n);
    char* p = out_.data() + used_;
    used_ += n;
    return p;
  }
  [[gnu::noinline]] void Grow(size_t n) { out_.resize(std::max(out_.size() * 2, used_ + n)); }
  std::string own_;
  std::string& out_;
  size_t used_ = 0;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool ok() const { return ok_; }
  template <class T>
  T Num() {
    T v{};
    if (!ok_ || in_.size() - at_ < sizeof(T)) {
      ok_ = false;
      return v;
    }
    std::memcpy(&v, in_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return v;
  }
  template <class K, class V>
  void Map(std::map<K, V>& m) {
    m.clear();
    uint32_t n = Num<uint32_t>();
    if (n > (in_.size() - at_) / (sizeof(K) + sizeof(V))) ok_ = false;
    for (uint32_t i = 0; ok_ && i < n; ++i) {
      K k = Num<K>();
      V v = Num<V>();
      if (ok_) m[k] = v;
    }
  }
  void Bytes(std::vector<uint8_t>& v) {
    uint32_t n = Num<uint32_t>();
    if (!ok_ || n > in_.size() - at_) {
      ok_ = false;
      return;
    }
    v.assign(in_.data() + at_, in_.data() + at_ + n);
    at_ += n;
  }
  std::string Text() {
    uint32_t n = Num<uint32_t>();
    if (!ok_ || n > in_.size() - at_) {
      ok_ = false;
      return {};
    }
    std::string s(in_.data() + at_, n);
    at_ += n;
    return s;
  }
  void Texts(std::set<std::string>& s) {
    s.clear();
    uint32_t n = Num<uint32_t>();
    if (n > (in_.size() - at_) / 4) ok_ = false;
    for (uint32_t i = 0; ok_ && i < n; ++i) s.insert(Text());
  }
  bool Raw(void* p, size_t n) {
    if (!ok_ || in_.size() - at_ < n) return ok_ = false;
    std::memcpy(p, in_.data() + at_, n);
    at_ += n;
    return true;
  }
  // A count of items of at least `minBytes` each: refused (0, not ok) when the rest of the
  // input cannot hold them.
  uint32_t Count(size_t minBytes) {
    uint32_t n = Num<uint32_t>();
    if (ok_ && n > (in_.size() - at_) / (minBytes ? minBytes : 1)) ok_ = false;
    return ok_ ? n : 0;
  }
  bool AtEnd() const { return at_ == in_.size(); }

 private:
  std::string_view in_;
  size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace bench
