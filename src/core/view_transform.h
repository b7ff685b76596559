#pragma once
// The view transformation of the 3D view and the contour map.
//
// ViewState is the part of the Session that ProjectGrid writes, under the given names: the height
// origin, the centre of rotation, the sines and cosines of the two view angles, the view matrix
//
//   row 1, picture x:       ViewM11 = -cos az          ViewM12 =  sin az          (no height term)
//   row 2, picture y:       ViewM21 = -sin el sin az   ViewM22 = -sin el cos az   ViewM23 = cos el
//   row 3, toward viewer:   ViewM31 =  cos el sin az   ViewM32 =  cos el cos az   ViewM33 = sin el
//
// and the projected points; ComputeVisibility adds the visibility table for the HeightFactor of
// its moment. ViewTransform is that view as plain doubles together with the
// HeightFactor of the moment, which every procedure reads once before its loops: ScaleHeight and
// the projection of a point are written here and nowhere else, so the projection, the visibility
// test, the wireframe and the contour map agree bit for bit.

#include <cstdint>

#include "core/grid.h"
#include "core/number.h"

namespace qbem {

struct ViewState {
  Number BaseZ;             // height origin; 0
  Number CenterX, CenterY;  // centre of rotation: the middle of the sampled grid
  Number SinAzimuth, CosAzimuth, SinElevation, CosElevation;
  Number ViewM11, ViewM12, ViewM21, ViewM22, ViewM23, ViewM31, ViewM32;
  double ViewM33 = 0;
  Grid2D<double> ProjectedX;            // projected picture x of every sampled point, 0..DataX by 0..DataY
  Grid2D<double> ProjectedY;            // projected picture y, y growing upward
  Grid2D<std::int8_t> VisibilityTable;  // 1 visible, -1 hidden, per sampled point (ComputeVisibility)

  friend bool operator==(const ViewState&, const ViewState&) = default;
};

struct ViewTransform {
  double base_z = 0, height_factor = 0;
  double center_x = 0, center_y = 0;
  double m11 = 0, m12 = 0, m21 = 0, m22 = 0, m23 = 0, m31 = 0, m32 = 0, m33 = 0;

  ViewTransform() = default;
  ViewTransform(const ViewState& v, double height_factor_now)
      : base_z(v.BaseZ),
        height_factor(height_factor_now),
        center_x(v.CenterX),
        center_y(v.CenterY),
        m11(v.ViewM11),
        m12(v.ViewM12),
        m21(v.ViewM21),
        m22(v.ViewM22),
        m23(v.ViewM23),
        m31(v.ViewM31),
        m32(v.ViewM32),
        m33(v.ViewM33) {}

  // BaseZ + (z - BaseZ) * HeightFactor: a field value as a height of the 3D view.
  double ScaleHeight(double z) const { return base_z + (z - base_z) * height_factor; }
  // The picture coordinates of the grid-plane point (x, y) at the scaled height h, y upward:
  //   SX = ViewM11 (x - CenterX) + ViewM12 (y - CenterY)
  //   SY = (ViewM21 (x - CenterX) + ViewM22 (y - CenterY)) + ViewM23 (h - BaseZ)
  double PictureX(double x, double y) const { return m11 * (x - center_x) + m12 * (y - center_y); }
  double PictureY(double x, double y, double h) const { return FlatY(x, y) + m23 * (h - base_z); }
  // SY without its height term: the contour map turned and tilted in the grid plane.
  double FlatY(double x, double y) const { return m21 * (x - center_x) + m22 * (y - center_y); }
};

}  // namespace qbem
