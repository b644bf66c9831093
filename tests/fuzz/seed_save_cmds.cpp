// Seeds for fuzz_save_cmds: save files whose records fit the targets of the
// fixture game's reads (and some that do not), each both as a whole file
// and as raw records, written into the folder argv[1].
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/save_cmds_game.h"
#include "fuzz/seed_files.h"
#include "support/save_writer.h"

namespace {
using namespace fuzzgame;

SaveItemDesc Var(int16_t no, std::string payload) {
  SaveItemDesc it;
  it.varNo = no;
  it.payload = std::move(payload);
  return it;
}

// A double variable's payload: the integer layout with type 2 and the
// doubles' bits as the values.
std::string DoubleVar(const std::vector<uint32_t>& dims, const std::vector<double>& v) {
  std::vector<int64_t> bits(v.size());
  for (size_t i = 0; i < v.size(); ++i) std::memcpy(&bits[i], &v[i], 8);
  std::string s = SaveWriter_IntVar(dims, bits);
  s[0] = 2;
  return s;
}

SaveItemDesc Layer(uint32_t w, uint32_t h) {
  SaveItemDesc it;
  it.kind = 1;
  std::string px;
  for (uint32_t i = 0; i < w * h * 4; ++i) px.push_back(char(i * 37));
  it.payload = SaveWriter_Layer(w, h, px);
  return it;
}

// Record n + 1 holding `item`.
SaveRecordDesc At(int n, SaveItemDesc item) { return {uint32_t(n + 1), {std::move(item)}}; }

// The file in both input forms.
void PutBoth(const std::string& dir, const std::string& name, const SaveFileDesc& file) {
  seed::PutSelected(dir, name + ".sd", kModeFile, SaveWriter_File(file));
  std::vector<SaveItemDesc> items;
  for (const SaveRecordDesc& r : file.records) {
    SaveItemDesc none;
    none.kind = 255;
    items.resize(r.dno, none);
    items[r.dno - 1] = r.items.front();
  }
  seed::Put(dir, name + ".rec", RecordsInput(items));
}
}  // namespace

int main(int argc, char** argv) {
  const char* folder = seed::FolderArg(argc, argv);
  if (!folder) return 2;
  std::string dir = folder;

  // Every read finds what it expects.
  SaveFileDesc fit;
  fit.records.push_back(At(0, Var(kI, SaveWriter_IntVar({}, {-42}))));
  fit.records.push_back(At(1, Var(kD, DoubleVar({}, {2.5}))));
  fit.records.push_back(At(2, Var(kT, SaveWriter_StrVar({}, {"text"}))));
  fit.records.push_back(At(3, Var(kIA, SaveWriter_IntVar({2, 3}, {1, 2, 3, 4, 5, 6}))));
  fit.records.push_back(At(4, Var(kDA, DoubleVar({4}, {0.5, 1.5, 2.5, 3.5}))));
  fit.records.push_back(At(5, Var(kTA, SaveWriter_StrVar({3}, {"a", "", "ccc"}))));
  fit.records.push_back(At(6, Var(kIA, SaveWriter_IntVar({}, {77}))));
  fit.records.push_back(At(7, Var(kTA, SaveWriter_StrVar({}, {"z"}))));
  SaveItemDesc group;
  group.kind = 2;
  group.subItems = {Var(kG, SaveWriter_IntVar({}, {5})), Var(kI, SaveWriter_IntVar({}, {6}))};
  fit.records.push_back(At(8, group));
  fit.records.push_back(At(9, Layer(3, 2)));
  fit.records.push_back(At(10, Var(kDA, DoubleVar({}, {9.25}))));
  PutBoth(dir, "fit", fit);

  // Types, shapes and kinds that do not fit their targets, one file each
  // (the first refusal ends the run).
  const SaveRecordDesc misfits[] = {
      At(0, Var(kI, SaveWriter_StrVar({}, {"x"}))),
      At(3, Var(kIA, SaveWriter_IntVar({3, 2}, {1, 2, 3, 4, 5, 6}))),
      At(4, Var(kDA, DoubleVar({2, 2}, {1, 2, 3, 4}))),
      At(5, Layer(2, 2)),
      At(6, Var(kIA, SaveWriter_IntVar({}, {1, 2, 3, 4, 5, 6, 7, 8}))),
      At(9, Var(kI, SaveWriter_IntVar({}, {1}))),
  };
  int n = 0;
  for (const SaveRecordDesc& r : misfits) {
    SaveFileDesc misfit;
    misfit.records.push_back(r);
    PutBoth(dir, "misfit" + std::to_string(n++), misfit);
  }

  // A wide layer and an empty file.
  SaveFileDesc wide;
  wide.records.push_back(At(9, Layer(300, 1)));
  PutBoth(dir, "wide", wide);
  PutBoth(dir, "empty", {});
  return 0;
}
