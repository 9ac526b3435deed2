// The block encoder: codes one parsed block into the CodeBuffer as a
// StoredBlock, GroupedBlock or DynamicBlock, whichever the rules choose.
#pragma once
#include <cstddef>
#include <cstdint>

#include "densed/code_table.h"

namespace kelvo {

constexpr uint16_t SmallBlockLimit = 530;

enum BlockType : uint8_t { StoredBlock = 0, GroupedBlock = 1, DynamicBlock = 2 };

// Order in which the CodeLengthTable lengths are sent.
extern const uint8_t CodeLengthOrder[CodeLengthSymbolCount];

// Codes the n bytes at block (1..BlockSize) parsed into tokens, with the
// given tables; the code goes to code from byte 0 (CodeBufferRoom bytes).
// Returns the code length: at most n for a coded block, n + 2 for a
// StoredBlock. tokens is changed (the codes of each match are stored after
// its distance).
uint16_t EncodeBlock(const uint8_t* block, uint16_t* tokens, uint16_t n, uint8_t* code,
                     BlockTables& tables);

// Weighs the symbols of the parse into fresh tables; returns the number of
// matches.
unsigned CountSymbols(const uint8_t* block, uint16_t* tokens, uint16_t n, RangeTable& lengths,
                      RangeTable& distances);

// The counting pass of the code-length header: adds to the CodeLengthTable
// weights the symbols that sending table's lengths takes.
void CountLengthRuns(const CodeTable& table, CodeTable& codeLengths);

}  // namespace kelvo
