#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

// The values of a series: a vector of its own, or a read-only view of a
// vector someone else keeps (the provider's bar series during a run), so
// that reading CLOSE copies nothing. It reads and writes as a
// std::vector<double>; the first change of a view (any non-const access)
// copies the viewed values into its own vector first, so a view never
// changes what it views and the viewed vector is never changed through it.
// A copy of a view is again a view. Whoever keeps a series beyond the
// viewed vector's lifetime calls Own() (the machine does so for every
// output of a run).
class SeriesValues {
 public:
  using Vector = std::vector<double>;
  using value_type = double;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = double&;
  using const_reference = const double&;
  using pointer = double*;
  using const_pointer = const double*;
  using iterator = Vector::iterator;
  using const_iterator = Vector::const_iterator;
  using reverse_iterator = Vector::reverse_iterator;
  using const_reverse_iterator = Vector::const_reverse_iterator;

  SeriesValues() = default;
  SeriesValues(Vector values) : own_(std::move(values)) {}  // NOLINT: reads as the vector
  SeriesValues(std::initializer_list<double> values) : own_(values) {}
  SeriesValues(size_type n, double value) : own_(n, value) {}
  template <class It>
  SeriesValues(It first, It last) : own_(first, last) {}
  SeriesValues(const SeriesValues&) = default;
  SeriesValues& operator=(const SeriesValues&) = default;
  SeriesValues(SeriesValues&& other) noexcept
      : own_(std::move(other.own_)), viewed_(std::exchange(other.viewed_, nullptr)) {}
  SeriesValues& operator=(SeriesValues&& other) noexcept {
    own_ = std::move(other.own_);
    viewed_ = std::exchange(other.viewed_, nullptr);
    return *this;
  }
  SeriesValues& operator=(Vector values) {
    own_ = std::move(values);
    viewed_ = nullptr;
    return *this;
  }
  SeriesValues& operator=(std::initializer_list<double> values) {
    own_ = values;
    viewed_ = nullptr;
    return *this;
  }

  // Views `values` (kept elsewhere, unchanged while viewed). The own
  // vector keeps its capacity for a later copy.
  void View(const Vector& values) noexcept {
    own_.clear();
    viewed_ = &values;
  }
  bool IsView() const noexcept { return viewed_ != nullptr; }
  // Turns a view into a vector of its own (a copy of the viewed values).
  Vector& Own() {
    if (viewed_ != nullptr) {
      own_.assign(viewed_->begin(), viewed_->end());
      viewed_ = nullptr;
    }
    return own_;
  }
  // The own buffer, for reuse elsewhere; leaves this empty. A view has no
  // buffer but its own spare one.
  Vector TakeBuffer() noexcept {
    viewed_ = nullptr;
    return std::move(own_);
  }
  // The values as a vector, without a copy.
  const Vector& Read() const noexcept { return viewed_ != nullptr ? *viewed_ : own_; }

  operator const Vector&() const noexcept { return Read(); }  // NOLINT: reads as the vector
  operator Vector&() & { return Own(); }                      // NOLINT

  size_type size() const noexcept { return Read().size(); }
  bool empty() const noexcept { return Read().empty(); }
  size_type capacity() const noexcept { return Read().capacity(); }

  const double& operator[](size_type i) const { return Read()[i]; }
  double& operator[](size_type i) { return Own()[i]; }
  const double& at(size_type i) const { return Read().at(i); }
  double& at(size_type i) { return Own().at(i); }
  const double& front() const { return Read().front(); }
  double& front() { return Own().front(); }
  const double& back() const { return Read().back(); }
  double& back() { return Own().back(); }
  const double* data() const noexcept { return Read().data(); }
  double* data() { return Own().data(); }

  const_iterator begin() const noexcept { return Read().begin(); }
  const_iterator end() const noexcept { return Read().end(); }
  const_iterator cbegin() const noexcept { return Read().cbegin(); }
  const_iterator cend() const noexcept { return Read().cend(); }
  const_reverse_iterator rbegin() const noexcept { return Read().rbegin(); }
  const_reverse_iterator rend() const noexcept { return Read().rend(); }
  iterator begin() { return Own().begin(); }
  iterator end() { return Own().end(); }
  reverse_iterator rbegin() { return Own().rbegin(); }
  reverse_iterator rend() { return Own().rend(); }

  void clear() noexcept {
    own_.clear();
    viewed_ = nullptr;
  }
  void reserve(size_type n) { Own().reserve(n); }
  void shrink_to_fit() { Own().shrink_to_fit(); }
  void resize(size_type n) { Own().resize(n); }
  void resize(size_type n, double value) { Own().resize(n, value); }
  void push_back(double value) { Own().push_back(value); }
  void pop_back() { Own().pop_back(); }
  template <class... Args>
  double& emplace_back(Args&&... args) {
    return Own().emplace_back(std::forward<Args>(args)...);
  }
  template <class... Args>
  void assign(Args&&... args) {
    viewed_ = nullptr;
    own_.assign(std::forward<Args>(args)...);
  }
  void assign(std::initializer_list<double> values) {
    viewed_ = nullptr;
    own_.assign(values);
  }
  template <class... Args>
  iterator insert(const_iterator at, Args&&... args) {
    Vector& values = Own();
    return values.insert(at, std::forward<Args>(args)...);
  }
  iterator insert(const_iterator at, std::initializer_list<double> values) {
    return Own().insert(at, values);
  }
  template <class... Args>
  iterator erase(Args&&... args) {
    return Own().erase(std::forward<Args>(args)...);
  }
  void swap(Vector& other) { Own().swap(other); }
  void swap(SeriesValues& other) noexcept {
    own_.swap(other.own_);
    std::swap(viewed_, other.viewed_);
  }

  friend bool operator==(const SeriesValues& a, const SeriesValues& b) {
    return a.Read() == b.Read();
  }
  friend bool operator==(const SeriesValues& a, const Vector& b) { return a.Read() == b; }

 private:
  Vector own_;
  const Vector* viewed_ = nullptr;
};
