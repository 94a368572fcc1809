#pragma once
// The erasure code of the recovery data: Reed–Solomon over GF(2^8), computed by ISA-L.
//
// Every row of a project is coded on its own. With k parts and N recovery files the generator
// is ISA-L's (k + N) x k Cauchy matrix (gf_gen_cauchy1_matrix): its first k rows are the
// identity, so the parts are the data itself, and row k + n gives recovery block n. Any k of
// the k + N blocks of a row determine the others.
//
// The coders work row-major and hold little: the blocks of a row are handed over one at a
// time (ec_encode_data_update), so a coder holds only the blocks it produces, never the row.
// A slice with recovery data reads row r of every part in turn (the source at i * PartSize +
// r * BlockSize), hands each block to the encoder, then writes the row's recovery blocks; a
// join or repair does the same with the blocks a plan names.

#include <cstddef>
#include <memory>
#include <vector>

class TRecoveryCode {
public:
    // Raises EEngineError when the counts are out of range (RecoveryLayout.h).
    TRecoveryCode(int PartsCount, int RecoveryCount);

    int PartsCount() const { return FPartsCount; }
    int RecoveryCount() const { return FRecoveryCount; }
    int BlocksPerRow() const { return FPartsCount + FRecoveryCount; }
    // The k coefficients that give block Block (0 .. k + N - 1) from the k parts.
    const unsigned char* Coefficients(int Block) const;

private:
    int FPartsCount;
    int FRecoveryCount;
    std::vector<unsigned char> FMatrix; // (k + N) x k, row by row
};

// Produces some blocks of a row from k others, fed one at a time.
//
// Plan once for a pattern of usable blocks (it is kept until the pattern changes), then for each
// row: BeginRow, AddSource for every block of Sources() in any order, and read Output(n) for
// each block of Wanted. Blocks handed over and produced are buffers of at least Capacity bytes
// (the layout's block size, a multiple of 64); a row's length is at most Capacity. Only the
// row's first Length bytes of a produced block are meaningful.
class TRowCoder {
public:
    TRowCoder(const TRecoveryCode& Code, std::size_t Capacity);

    // Sets up the coding of the blocks Wanted (indices 0 .. k + N - 1, each not Usable) from
    // the first k blocks that are Usable (k + N flags), parts first. Returns false, planning
    // nothing, when fewer than k blocks are usable. Raises EEngineError when Wanted names a
    // usable block, an index out of range or one twice.
    bool Plan(const std::vector<bool>& Usable, const std::vector<int>& Wanted);
    // Plans the recovery blocks from the k parts: what a slicer does.
    void PlanEncoding();

    // The blocks to hand over, in ascending order.
    const std::vector<int>& Sources() const { return FSources; }
    const std::vector<int>& Wanted() const { return FWanted; }

    // Starts a row of Length bytes (at most Capacity): the produced blocks are cleared.
    void BeginRow(std::size_t Length);
    // Takes the row's block Block, which must be one of Sources().
    void AddSource(int Block, const unsigned char* Data);
    // The produced block Wanted()[N], complete once every source of the row is added.
    const unsigned char* Output(std::size_t N) const { return FOutputs[N].get(); }

private:
    void MakeTables();

    const TRecoveryCode& FCode;
    std::size_t FCapacity;
    std::size_t FLength = 0;
    std::vector<bool> FUsable;
    std::vector<int> FSources;
    std::vector<int> FWanted;
    std::vector<int> FSourcePosition; // per block: its place in FSources, or -1
    std::vector<unsigned char> FTables;
    std::vector<std::unique_ptr<unsigned char[]>> FOutputs;
    std::vector<unsigned char*> FOutputPointers;
};
