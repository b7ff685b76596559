#include "ui/readout_record.h"

#include <utility>

namespace qbem::ui {
namespace {

// The session's grids that no readout reads, moved out for the time of a copy and back after it
// (also when the copy runs out of memory).
class SetAside {
 public:
  explicit SetAside(Session& session) : session_(session) { swapAll(); }
  ~SetAside() { swapAll(); }
  SetAside(const SetAside&) = delete;
  SetAside& operator=(const SetAside&) = delete;

 private:
  void swapAll() noexcept {
    std::swap(session_.FullData, full_data_);
    std::swap(session_.RealPart, real_part_);
    std::swap(session_.ImagPart, imag_part_);
    std::swap(session_.PhasorRe, phasor_re_);
    std::swap(session_.PhasorIm, phasor_im_);
    std::swap(session_.ProjectedX, projected_x_);
    std::swap(session_.ProjectedY, projected_y_);
  }

  Session& session_;
  Grid2D<double> full_data_, real_part_;
  Grid2D<float> imag_part_;
  Grid2D<double> phasor_re_, phasor_im_, projected_x_, projected_y_;
};

}  // namespace

std::shared_ptr<const ReadoutRecord> takeReadoutRecord(Session& session, int hidden_line,
                                                       std::shared_ptr<const ReadoutRecord> last) {
  const SetAside aside(session);
  // Every record is made here, as a ReadoutRecord that is not const: one held by `last` alone
  // may be written again. Only one of the same grid, so that a record of a smaller field (a drag's
  // coarse frame, a smaller file) never keeps the memory of a bigger one.
  const Grid2D<double>& kept = last != nullptr ? last->drawn_from.ZData : session.ZData;
  const bool reuse = last != nullptr && last.use_count() == 1 && kept.upper_i() == session.ZData.upper_i() &&
                     kept.upper_j() == session.ZData.upper_j();
  std::shared_ptr<ReadoutRecord> record =
      reuse ? std::const_pointer_cast<ReadoutRecord>(std::move(last)) : std::make_shared<ReadoutRecord>();
  last.reset();  // a record not written again goes before the new one is filled
  record->drawn_from = session;
  record->hidden_line = hidden_line;
  return record;
}

}  // namespace qbem::ui
