/*
 * Computes missing or recovery blocks of a row as GF(2^8) combinations of k source blocks. A plan
 * picks the sources, inverts their rows of the generator matrix and expands the product into ISA-L
 * tables. After that, BeginRow clears the outputs and each AddSource folds one block into all of
 * them, so a row's result is ready only after its last source. The coder refers to the caller's
 * TRecoveryCode, which must outlive it.
 */
#include "RecoveryCode.h"
#include "Errors.h"
#include "RecoveryLayout.h"

#include <algorithm>
#include <cstring>
#include <isa-l/erasure_code.h>

namespace {

// The rows of a coefficient matrix that give the blocks Wanted from the blocks Sources.
std::vector<unsigned char> CodingMatrix(const TRecoveryCode& Code, const std::vector<int>& Sources,
                                        const std::vector<int>& Wanted) {
    const int k = Code.PartsCount();
    std::vector<unsigned char> chosen(static_cast<std::size_t>(k) * k);
    // Stacking the sources' generator rows gives sources = chosen x parts, the relation that the
    // inverse turns around.
    for (int s = 0; s < k; ++s)
        std::memcpy(&chosen[static_cast<std::size_t>(s) * k], Code.Coefficients(Sources[s]), k);
    std::vector<unsigned char> inverse(chosen.size());
    // ISA-L destroys the input matrix while inverting, so chosen holds nothing usable after this
    // call.
    if (gf_invert_matrix(chosen.data(), inverse.data(), k) != 0)
        throw EEngineError("Данные восстановления: матрица кода не обращается");
    // Block w = Coefficients(w) x parts, and parts = inverse x sources.
    std::vector<unsigned char> matrix(Wanted.size() * k, 0);
    for (std::size_t w = 0; w < Wanted.size(); ++w) {
        const unsigned char* row = Code.Coefficients(Wanted[w]);
        for (int c = 0; c < k; ++c) {
            // Addition in GF(2^8) is XOR. When the sources are the parts themselves, inverse is
            // the identity and the result is simply the wanted rows of the generator.
            unsigned char sum = 0;
            for (int t = 0; t < k; ++t)
                sum ^= gf_mul(row[t], inverse[static_cast<std::size_t>(t) * k + c]);
            matrix[w * k + c] = sum;
        }
    }
    return matrix;
}

std::size_t CodedLength(std::size_t Length) {
    // Rounds up to a multiple of 64: 0 stays 0, 1 gives 64, 64 stays 64 and 65 gives 128.
    return (Length + 63) / 64 * 64;
}

} // namespace

TRecoveryCode::TRecoveryCode(int PartsCount, int RecoveryCount)
    : FPartsCount(PartsCount)
    , FRecoveryCount(RecoveryCount) {
    // Must come before the resize, whose size is computed from the counts. A source size of 0
    // passes the size check, so only the counts can raise.
    MakeRecoveryLayout(PartsCount, RecoveryCount, 0); // raises for counts out of range
    FMatrix.resize(static_cast<std::size_t>(BlocksPerRow()) * PartsCount);
    gf_gen_cauchy1_matrix(FMatrix.data(), BlocksPerRow(), PartsCount);
}

const unsigned char* TRecoveryCode::Coefficients(int Block) const {
    return &FMatrix[static_cast<std::size_t>(Block) * FPartsCount];
}

TRowCoder::TRowCoder(const TRecoveryCode& Code, std::size_t Capacity)
    : FCode(Code)
    , FCapacity(Capacity) {}

bool TRowCoder::Plan(const std::vector<bool>& Usable, const std::vector<int>& Wanted) {
    const int blocks = FCode.BlocksPerRow();
    if (static_cast<int>(Usable.size()) != blocks)
        throw EEngineError("Данные восстановления: неверное число блоков строки");
    std::vector<bool> seen(blocks, false);
    for (int w : Wanted) {
        if (w < 0 || w >= blocks || Usable[w] || seen[w])
            throw EEngineError("Данные восстановления: неверный план восстановления");
        seen[w] = true;
    }
    // FSources is empty only until a first plan succeeds, as k is at least 1. An unchanged pattern
    // skips the inversion and the table setup.
    if (!FSources.empty() && Usable == FUsable && Wanted == FWanted)
        return true;
    std::vector<int> sources;
    // The lowest usable blocks win. With k = 3, N = 2 and part 1 lost, the sources are 0, 2 and 3,
    // and block 4 is not needed.
    for (int j = 0; j < blocks && static_cast<int>(sources.size()) < FCode.PartsCount(); ++j)
        if (Usable[j])
            sources.push_back(j);
    // No member has changed yet, so an earlier plan stays in force after a false return.
    if (static_cast<int>(sources.size()) < FCode.PartsCount())
        return false;
    FUsable = Usable;
    FSources = std::move(sources);
    FWanted = Wanted;
    // ISA-L wants a source's place among the k sources, not its block number: with sources 0, 2
    // and 3, block 3 has position 2.
    FSourcePosition.assign(blocks, -1);
    for (std::size_t s = 0; s < FSources.size(); ++s)
        FSourcePosition[FSources[s]] = static_cast<int>(s);
    MakeTables();
    return true;
}

void TRowCoder::PlanEncoding() {
    const int k = FCode.PartsCount();
    std::vector<bool> usable(FCode.BlocksPerRow(), false);
    std::fill(usable.begin(), usable.begin() + k, true);
    std::vector<int> wanted;
    for (int n = 0; n < FCode.RecoveryCount(); ++n)
        wanted.push_back(k + n);
    // Exactly k blocks are marked usable, so this cannot return false.
    Plan(usable, wanted);
}

void TRowCoder::MakeTables() {
    const int k = FCode.PartsCount();
    std::vector<unsigned char> matrix = CodingMatrix(FCode, FSources, FWanted);
    // ISA-L expands each coefficient into a 32-byte multiplication table.
    FTables.assign(matrix.size() * 32, 0);
    if (!FWanted.empty())
        ec_init_tables(k, static_cast<int>(FWanted.size()), matrix.data(), FTables.data());
    // Buffers are kept from plan to plan and only added when more blocks are wanted.
    while (FOutputs.size() < FWanted.size())
        FOutputs.push_back(std::make_unique<unsigned char[]>(FCapacity));
    FOutputPointers.clear();
    for (std::size_t n = 0; n < FWanted.size(); ++n)
        FOutputPointers.push_back(FOutputs[n].get());
}

void TRowCoder::BeginRow(std::size_t Length) {
    if (Length > FCapacity)
        throw EEngineError("Данные восстановления: строка длиннее блока");
    FLength = Length;
    // AddSource XORs into the outputs, so leftovers of the previous row would corrupt this one.
    // The rounded length is cleared because that much is coded.
    for (unsigned char* output : FOutputPointers)
        std::memset(output, 0, CodedLength(Length));
}

void TRowCoder::AddSource(int Block, const unsigned char* Data) {
    const int position = Block >= 0 && Block < static_cast<int>(FSourcePosition.size())
                             ? FSourcePosition[Block]
                             : -1;
    // Each source goes in once per row: a block added twice would cancel itself out under XOR.
    if (position < 0)
        throw EEngineError("Данные восстановления: блок не из плана");
    if (FWanted.empty() || FLength == 0)
        return;
    // Each produced byte depends only on the sources' bytes at the same place, so coding a
    // length rounded up to 64 (within the buffers' capacity) leaves the first FLength right.
    ec_encode_data_update(static_cast<int>(CodedLength(FLength)), FCode.PartsCount(),
                          static_cast<int>(FWanted.size()), position, FTables.data(),
                          const_cast<unsigned char*>(Data), FOutputPointers.data());
}
