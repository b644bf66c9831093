// Variable records, their storage and the element accessors every command
// uses to read and return values.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/base.h"
#include "vm/vm_internal.h"

// The single variable table: its records come from new[] in Var_AllocTable, and each record's own
// arrays are released by Var_FreeTable before the records themselves.
VarTable g_VarTable;

namespace {

// Any number at or beyond the table count yields null, so the later checks need only test for
// null.
Variable* Rec(uint32_t number) {
  return number < g_VarTable.count ? &g_VarTable.vars[number] : nullptr;
}

// A null record fails here too. The index is checked against the total element count, not against
// each dimension.
bool InRange(const Variable* v, int64_t index) { return v && index >= 0 && index < v->count; }

// System variables 50, 51, 52 and 70 take a whole reference (variable << 32 |
// element) as their index, which no element count could hold: they check
// the variable they name themselves.
bool IsRefSysVar(uint32_t number) { return number == 50 || number == 51 || number == 52 || number == 70; }

// The text pointers are nulled after freeing, so a second call, or a later FreeStorage, frees
// nothing twice.
void FreeTexts(Variable* v) {
  if (v->strs) {
    for (int64_t i = 0; i < v->count; ++i) std::free(v->strs[i]);
  }
  std::free(v->strs);
  std::free(v->caps);
  std::free(v->lens);
  v->strs = nullptr;
  v->caps = nullptr;
  v->lens = nullptr;
}

// All three kinds of storage are freed whatever the type, so a record that changes type, for
// example from text to int, keeps nothing from before.
void FreeStorage(Variable* v) {
  FreeTexts(v);
  std::free(v->ints);
  std::free(v->dbls);
  v->ints = nullptr;
  v->dbls = nullptr;
}

// Makes text element i hold at least `size` bytes, keeping its contents.
bool ReserveText(Variable* v, int64_t i, size_t size) {
  // A capacity of 0 marks an element that has no buffer yet, so such an element always goes on to
  // realloc, which allocates when given a null pointer.
  if (v->caps[i] && v->caps[i] >= size) return true;
  // If realloc fails, the old buffer and its capacity are left as they were.
  char* p = static_cast<char*>(std::realloc(v->strs[i], size));
  if (!p) {
    Err_Script(100010, 1);
    return false;
  }
  v->strs[i] = p;
  v->caps[i] = size;
  return true;
}

// Stores `len` bytes plus a NUL into text element i, growing it when needed.
int StoreText(Variable* v, int64_t i, const char* bytes, size_t len) {
  if (!ReserveText(v, i, len + 1)) return -1;
  if (len) std::memcpy(v->strs[i], bytes, len);
  v->strs[i][len] = '\0';
  // The length is measured with strnlen, so a NUL inside the bytes shortens it: storing "ab\0cd"
  // with len 5 records a length of 2.
  v->lens[i] = strnlen(v->strs[i], len);
  return 0;
}

}  // namespace

int Var_AllocTable(uint32_t count) {
  // The previous table is released first, so allocating again frees the old storage.
  Var_FreeTable();
  // A count of 0 still allocates one record, so vars is not null after success. Because count
  // stays 0, Rec rejects every number.
  auto* vars = new (std::nothrow) Variable[count ? count : 1];
  if (!vars) {
    Err_Script(100010, 1);
    return -1;
  }
  g_VarTable.vars = vars;
  g_VarTable.count = count;
  return 0;
}

void Var_FreeTable() {
  for (uint32_t i = 0; i < g_VarTable.count; ++i) FreeStorage(&g_VarTable.vars[i]);
  delete[] g_VarTable.vars;
  g_VarTable.vars = nullptr;
  g_VarTable.count = 0;
}

// ---- Element accessors --------------------------------------------------

int Var_SetIntElement(uint32_t number, int64_t index, int64_t value) {
  Variable* v = Rec(number);
  if (!InRange(v, index)) return -1;
  switch (v->type) {
    case 1: v->ints[index] = value; return 0;
    case 2: v->dbls[index] = double(value); return 0;
    default: Err_Script(101140, 1); return -1;
  }
}

int Var_SetDoubleElement(uint32_t number, int64_t index, double value) {
  Variable* v = Rec(number);
  if (!InRange(v, index)) return -1;
  switch (v->type) {
    case 1: v->ints[index] = Expr_DoubleToInt(value); return 0;
    case 2: v->dbls[index] = value; return 0;
    default: Err_Script(101140, 1); return -1;
  }
}

int64_t Var_GetIntElement(uint32_t number, int64_t index) {
  // These four variables are sent to their own getter before the range check, because their index
  // is a packed reference: variable 7, element 3 arrives as 7<<32|3, which is far beyond any
  // count.
  if (IsRefSysVar(number)) return SysVar_Get(number, index);
  const Variable* v = Rec(number);
  if (!InRange(v, index)) return 0;
  // System numbers pass the same range check and are then read from SysVar_Get; their record's
  // arrays are not read.
  if (number < kVarFirstUser) return SysVar_Get(number, index);
  // Read by the variable's own type so that a double or text variable never
  // reaches the int array.
  switch (v->type) {
    case 1: return v->ints[index];
    case 2: return Expr_DoubleToInt(v->dbls[index]);
    default: return 0;
  }
}

double Var_ReadFloatElement(uint32_t number, int64_t index) {
  if (IsRefSysVar(number)) return SysVar_GetDouble(number, index);
  const Variable* v = Rec(number);
  if (!InRange(v, index)) return 0.0;
  if (number < kVarFirstUser) return SysVar_GetDouble(number, index);
  switch (v->type) {
    case 1: return double(v->ints[index]);
    case 2: return v->dbls[index];
    default: return 0.0;
  }
}

int Var_SetStringElementN(uint32_t number, int64_t index, const char* bytes, size_t len) {
  Variable* v = Rec(number);
  if (!InRange(v, index)) return -1;
  if (v->type != 3) {
    Err_Script(101140, 1);
    return -1;
  }
  return StoreText(v, index, bytes, len);
}

int Var_AppendStringElementN(uint32_t number, int64_t index, const char* bytes, size_t len) {
  Variable* v = Rec(number);
  if (!InRange(v, index)) return -1;
  if (v->type != 3) {
    Err_Script(101140, 1);
    return -1;
  }
  // For system variables, the append is built from the text as it reads now and is then stored
  // whole.
  if (number < kVarFirstUser) {
    // A system text is made when it is read: join what it reads now.
    const char* cur = Var_GetStringElement(number, index);
    if (!cur) return -1;
    std::string joined = std::string(cur) + std::string(bytes, len);
    return StoreText(v, index, joined.data(), joined.size());
  }
  // An element with no buffer yet counts as empty.
  size_t have = v->strs[index] ? v->lens[index] : 0;
  size_t need = have + len + 1;
  // Capacity grows to at least double, so repeated appends reallocate rarely: with a capacity of
  // 16 and a need of 20, it becomes 32.
  if (v->caps[index] < need && !ReserveText(v, index, std::max(need, 2 * v->caps[index]))) return -1;
  char* s = v->strs[index];
  if (len) std::memcpy(s + have, bytes, len);
  s[have + len] = '\0';
  v->lens[index] = have + strnlen(s + have, len);
  return 0;
}

int Var_SetStringElement(uint32_t number, int64_t index, const char* text) {
  return Var_SetStringElementN(number, index, text, text ? std::strlen(text) : 0);
}

const char* Var_GetStringElement(uint32_t number, int64_t index) {
  Variable* v = Rec(number);
  // Variable 52 is handled before InRange because its index is a reference. The text always lands
  // in element 0, so each read of 52 overwrites the text behind the pointer returned by the
  // previous read.
  if (number == 52 && v && v->type == 3 && v->count > 0) {
    // The text of the variable the reference names, kept in element 0.
    static char ref[kExprTextSize];
    int32_t n = Expr_GetSystemString(number, ref, index);
    return StoreText(v, 0, ref, size_t(n)) == 0 ? v->strs[0] : nullptr;
  }
  if (!InRange(v, index) || v->type != 3) return nullptr;
  if (number < kVarFirstUser) {
    // The static buffer is shared by every system read. The text is copied into the element, and
    // the pointer returned is the element's own storage.
    static char buf[kExprTextSize];
    int32_t n = Expr_GetSystemString(number, buf, index);
    if (StoreText(v, index, buf, size_t(n)) != 0) return nullptr;
  }
  // An element that was never stored reads as an empty string.
  return v->strs[index] ? v->strs[index] : "";
}

// ---- Storage ------------------------------------------------------------

namespace {
// Element count of the record's dimensions, or -1 after 101110 / 101100.
// Every multiply is checked so that a product cannot wrap past the limit.
int64_t SizeOf(const Variable* v) {
  // Starting at 1 gives a scalar (dimCount 0) exactly one element.
  int64_t n = 1;
  for (int k = 0; k < v->dimCount; ++k) {
    int64_t d = v->dims[k];
    if (d <= 0) {
      Err_Script(101110, 1);
      return -1;
    }
    // For positive values, n*d exceeds the limit exactly when n exceeds limit/d. With a limit of
    // 100, n = 30 and d = 4: 30 > 25 reports the error before 120 is ever computed.
    if (n > kVarMaxElements / d) {
      Err_ScriptF(101100, 1, int(kVarMaxElements));
      return -1;
    }
    n *= d;
  }
  return n;
}

// The record of a variable about to be rebuilt, with its new size.
Variable* Rebuilding(uint32_t number, int64_t* n) {
  Variable* v = Rec(number);
  if (!v) {
    Err_Script(900070, 1);
    return nullptr;
  }
  *n = SizeOf(v);
  return *n < 0 ? nullptr : v;
}
}  // namespace

int Var_ComputeSize(uint32_t number) {
  int64_t n;
  Variable* v = Rebuilding(number, &n);
  if (!v) return -1;
  // Only the count changes; the storage arrays are not touched.
  v->count = n;
  return 0;
}

int Var_AllocInt(uint32_t number, int64_t init) {
  int64_t n;
  Variable* v = Rebuilding(number, &n);
  if (!v) return -1;
  // The new block is obtained before the old storage is freed, so on failure the variable keeps
  // both its old storage and its old type.
  auto* p = static_cast<int64_t*>(std::malloc(size_t(n) * sizeof(int64_t)));
  if (!p) {
    Err_Script(100010, 1);
    return -1;
  }
  // A text or double variable declared again as int loses its old arrays here.
  FreeStorage(v);
  v->type = 1;
  v->count = n;
  v->ints = p;
  for (int64_t i = 0; i < n; ++i) p[i] = init;
  return 0;
}

int Var_AllocDouble(uint32_t number, double init) {
  int64_t n;
  Variable* v = Rebuilding(number, &n);
  if (!v) return -1;
  auto* p = static_cast<double*>(std::malloc(size_t(n) * sizeof(double)));
  if (!p) {
    Err_Script(100010, 1);
    return -1;
  }
  FreeStorage(v);
  v->type = 2;
  v->count = n;
  v->dbls = p;
  for (int64_t i = 0; i < n; ++i) p[i] = init;
  return 0;
}

int Var_RebuildStringStorage(uint32_t number, const char* text, size_t len) {
  int64_t n;
  Variable* v = Rebuilding(number, &n);
  if (!v) return -1;
  // calloc leaves each element with a null text and a capacity of 0, the state that reads as an
  // empty string.
  auto** strs = static_cast<char**>(std::calloc(size_t(n), sizeof(char*)));
  auto* caps = static_cast<size_t*>(std::calloc(size_t(n), sizeof(size_t)));
  auto* lens = static_cast<size_t*>(std::calloc(size_t(n), sizeof(size_t)));
  if (!strs || !caps || !lens) {
    std::free(strs);
    std::free(caps);
    std::free(lens);
    Err_Script(100010, 1);
    return -1;
  }
  FreeStorage(v);
  v->type = 3;
  v->count = n;
  v->strs = strs;
  v->caps = caps;
  v->lens = lens;
  // An empty initial text leaves the elements unallocated: they read as "".
  if (len) {
    for (int64_t i = 0; i < v->count; ++i) {
      if (StoreText(v, i, text, len) != 0) return -1;
    }
  }
  return 0;
}

int Var_Resize(uint32_t number, int64_t n) {
  Variable* v = Rec(number);
  if (!v) {
    Err_Script(900070, 1);
    return -1;
  }
  // The size is checked before anything in the record is written.
  if (n <= 0) {
    Err_Script(101110, 1);
    return -1;
  }
  if (n > kVarMaxElements) {
    Err_ScriptF(101100, 1, int(kVarMaxElements));
    return -1;
  }
  // This snapshot, pointers included, is restored on any later failure, so a failed resize leaves
  // the variable as it was.
  Variable old = *v;
  // A scalar becomes a one-dimensional array.
  if (v->dimCount == 0) v->dimCount = 1;
  // Only the first dimension is replaced; the others stay in the product, so dims {3,4} resized to
  // 5 give a count of 20.
  v->dims[0] = uint32_t(n);
  int64_t count = SizeOf(v);
  if (count < 0) {
    *v = old;
    return -1;
  }
  v->count = count;
  // Elements are kept from the start in storage order: going from 10 to 4 keeps 4, and going from
  // 10 to 12 keeps 10 and zeroes elements 10 and 11.
  int64_t keep = old.count < count ? old.count : count;
  bool ok = true;
  if (v->type == 1) {
    // The snapshot also holds old.ints, which realloc leaves valid when it fails, so restoring the
    // snapshot stays consistent.
    auto* p = static_cast<int64_t*>(std::realloc(old.ints, size_t(count) * sizeof(int64_t)));
    if ((ok = p != nullptr)) {
      for (int64_t i = keep; i < count; ++i) p[i] = 0;
      v->ints = p;
    }
  } else if (v->type == 2) {
    auto* p = static_cast<double*>(std::realloc(old.dbls, size_t(count) * sizeof(double)));
    if ((ok = p != nullptr)) {
      for (int64_t i = keep; i < count; ++i) p[i] = 0.0;
      v->dbls = p;
    }
  } else if (v->type == 3) {
    // Texts get fresh arrays rather than realloc, so a failure leaves every old pointer in place.
    auto* strs = static_cast<char**>(std::calloc(size_t(count), sizeof(char*)));
    auto* caps = static_cast<size_t*>(std::calloc(size_t(count), sizeof(size_t)));
    auto* lens = static_cast<size_t*>(std::calloc(size_t(count), sizeof(size_t)));
    if ((ok = strs && caps && lens)) {
      // Buffers of kept elements move to the new arrays, and those past the new count are freed.
      // From then on the old arrays hold no owned text.
      for (int64_t i = 0; i < old.count; ++i) {
        if (i < keep) {
          strs[i] = old.strs[i];
          caps[i] = old.caps[i];
          lens[i] = old.lens[i];
        } else {
          std::free(old.strs[i]);
        }
      }
      std::free(old.strs);
      std::free(old.caps);
      std::free(old.lens);
      v->strs = strs;
      v->caps = caps;
      v->lens = lens;
    } else {
      std::free(strs);
      std::free(caps);
      std::free(lens);
    }
  }
  // On failure the snapshot is restored, returning the old count, dimensions and pointers.
  if (!ok) {
    *v = old;
    Err_Script(100010, 1);
    return -1;
  }
  return 0;
}
