// 2-D affine arithmetic with the arithmetic of QTransform's affine case
// (kernel-internal). The matrix classes of the model libraries keep their six
// numbers and compute through these functions.
#pragma once

#include <QPointF>

namespace KavKernel {

struct Affine
{
    double m11 = 1;
    double m12 = 0;
    double m21 = 0;
    double m22 = 1;
    double dx = 0;
    double dy = 0;

    double determinant() const;
    bool isInvertible() const;
    // The identity when the matrix has no inverse.
    Affine inverted(bool *invertible = nullptr) const;
    QPointF map(const QPointF &p) const;

    Affine &translate(double tx, double ty);
    Affine &translate(const QPointF &v) { return translate(v.x(), v.y()); }
    Affine &rotate(double degrees);
    Affine &scale(double sx, double sy);
    Affine &shear(double sh, double sv);
};

} // namespace KavKernel
