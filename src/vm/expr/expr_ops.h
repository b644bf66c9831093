// The evaluator's opcodes: the first byte of every expression token. One
// list for the evaluator's handler table, the short-form decoder and the
// fixture writer that compiles the tests' expressions. Every opcode not
// listed is invalid (900030).
#pragma once
#include <cstdint>

enum class ExprOp : uint8_t {
  // Literals; payload: the value (8, 16, 32, 64-bit integer, double), or the
  // quote character, the text and the closing quote.
  Int8 = 'B',
  Int16 = 'W',
  Int32 = 'I',
  Int64 = 'L',
  Double = 'F',
  Text = 'M',
  // Variables; payload: sigil character, i32 variable number (')' none).
  VarValue = 'H',  // element 0
  VarOpen = 'V',   // element access: indices follow, up to VarClose
  VarClose = ')',
  VarWhole = 'v',  // the whole variable
  // Unary operators on the top entry.
  Negate = 'R',
  ToText = 's',
  ToNumber = 'i',
  // Binary operators: the top is popped, the result written over the next.
  Add = '+',
  Sub = '-',
  Mul = '*',
  Div = '/',
  Mod = '%',
  BitAnd = 'A',
  BitOr = 'O',
  BitXor = '^',
  LogAnd = '&',
  LogOr = '|',
  Equal = '=',
  NotEqual = '!',
  Greater = '>',
  Less = '<',
  GreaterEq = 'Z',
  LessEq = 'S',
  Separator = ',',
};

// The token's opcode byte.
constexpr uint8_t Expr_OpByte(ExprOp op) { return uint8_t(op); }
