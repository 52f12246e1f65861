// Affine arithmetic with QTransform's arithmetic for the affine case.
#include "affine.h"

#include <cmath>

namespace KavKernel {

static constexpr double kDegToRad = 0.017453292519943295;

double Affine::determinant() const
{
    return m11 * m22 - m21 * m12;
}

bool Affine::isInvertible() const
{
    // A NaN determinant fails the comparison and so counts as invertible.
    return !(std::fabs(determinant()) <= 1e-12);
}

Affine Affine::inverted(bool *invertible) const
{
    // Only a determinant of exactly zero gives the identity, while isInvertible() has a tolerance:
    // a uniform scale of 1e-7 has determinant 1e-14 and is inverted here although isInvertible()
    // returns false.
    const double det = m11 * m22 - m12 * m21;
    if (det == 0) {
        if (invertible)
            *invertible = false;
        return Affine();
    }
    if (invertible)
        *invertible = true;
    const double r = 1.0 / det;
    Affine inv;
    inv.m11 = m22 * r;
    inv.m12 = -m12 * r;
    inv.m21 = -m21 * r;
    inv.m22 = m11 * r;
    // Chosen so that the inverse maps (dx, dy) back to the origin.
    inv.dx = (m21 * dy - m22 * dx) * r;
    inv.dy = (m12 * dx - m11 * dy) * r;
    return inv;
}

QPointF Affine::map(const QPointF &p) const
{
    return QPointF(m11 * p.x() + m21 * p.y() + dx, m12 * p.x() + m22 * p.y() + dy);
}

Affine &Affine::translate(double tx, double ty)
{
    // The offset passes through the linear part first: after scale(2, 3), translate(1, 1) adds (2,
    // 3).
    dx += tx * m11 + ty * m21;
    dy += tx * m12 + ty * m22;
    return *this;
}

Affine &Affine::rotate(double a)
{
    double sina;
    double cosa;
    // These angles get exact values, since the sine and cosine of a rounded radian angle can leave
    // tiny non-zero entries.
    if (a == 90. || a == -270.) {
        sina = 1;
        cosa = 0;
    } else if (a == 270. || a == -90.) {
        sina = -1;
        cosa = 0;
    } else if (a == 180.) {
        sina = 0;
        cosa = -1;
    } else {
        const double b = a * kDegToRad;
        sina = std::sin(b);
        cosa = std::cos(b);
    }
    // Each old entry feeds two results, so all four are computed before one is stored. The
    // identity rotated by 90 maps (1, 0) to (0, 1).
    const double n11 = cosa * m11 + sina * m21;
    const double n12 = cosa * m12 + sina * m22;
    const double n21 = -sina * m11 + cosa * m21;
    const double n22 = -sina * m12 + cosa * m22;
    m11 = n11;
    m12 = n12;
    m21 = n21;
    m22 = n22;
    return *this;
}

Affine &Affine::scale(double sx, double sy)
{
    m11 *= sx;
    m12 *= sx;
    m21 *= sy;
    m22 *= sy;
    return *this;
}

Affine &Affine::shear(double sh, double sv)
{
    // On the identity, shear(2, 0) maps (0, 1) to (2, 1).
    const double n11 = m11 + sv * m21;
    const double n12 = m12 + sv * m22;
    const double n21 = m21 + sh * m11;
    const double n22 = m22 + sh * m12;
    m11 = n11;
    m12 = n12;
    m21 = n21;
    m22 = n22;
    return *this;
}

} // namespace KavKernel
