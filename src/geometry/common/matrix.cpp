// Matrix of both model generations: the kernel's affine arithmetic on the
// six numbers the class keeps.
#include KAV_GENERATION_HEADER
#include "matrix.h"

#include "geometry/kernel/affine.h"

// Gives Matrix its arithmetic by copying the six numbers into a kernel Affine, running the
// operation there and building a Matrix from the result. The mutating methods assign that result
// back to the object and return it, so calls can be chained. Queries and inverted() leave the
// object as it was.
KAV_GENERATION_BEGIN

namespace {

KavKernel::Affine affineOf(const Matrix &m)
{
    KavKernel::Affine a;
    a.m11 = m.m11();
    a.m12 = m.m12();
    a.m21 = m.m21();
    a.m22 = m.m22();
    a.dx = m.dx();
    a.dy = m.dy();
    return a;
}

} // namespace

Matrix::Matrix() : m_11(1), m_12(0), m_21(0), m_22(1), m_dx(0), m_dy(0) {}

// The flag's value is ignored; this too yields the identity.
Matrix::Matrix(bool) : Matrix() {}

// The unnamed bool is not read. The numbers are stored as given, without a check that the matrix
// can be inverted.
Matrix::Matrix(double m11, double m12, double m21, double m22, double dx, double dy, bool)
    : m_11(m11), m_12(m12), m_21(m21), m_22(m22), m_dx(dx), m_dy(dy)
{
}

double Matrix::determinant() const
{
    return affineOf(*this).determinant();
}

bool Matrix::isInvertible() const
{
    return affineOf(*this).isInvertible();
}

// The caller's pointer goes straight to the kernel, and it is null when the caller omits it.
Matrix Matrix::inverted(bool *invertible) const
{
    const KavKernel::Affine a = affineOf(*this).inverted(invertible);
    return Matrix(a.m11, a.m12, a.m21, a.m22, a.dx, a.dy, true);
}

QPointF Matrix::map(const QPointF &p) const
{
    return affineOf(*this).map(p);
}

void Matrix::map(QPointF *p) const
{
    // Dereferencing picks the by-value overload, so this does not recurse.
    if (p)
        *p = map(*p);
}

Matrix &Matrix::translate(double dx, double dy)
{
    const KavKernel::Affine a = affineOf(*this).translate(dx, dy);
    return *this = Matrix(a.m11, a.m12, a.m21, a.m22, a.dx, a.dy, true);
}

Matrix &Matrix::rotate(double degrees)
{
    const KavKernel::Affine a = affineOf(*this).rotate(degrees);
    return *this = Matrix(a.m11, a.m12, a.m21, a.m22, a.dx, a.dy, true);
}

Matrix &Matrix::scale(double sx, double sy)
{
    const KavKernel::Affine a = affineOf(*this).scale(sx, sy);
    return *this = Matrix(a.m11, a.m12, a.m21, a.m22, a.dx, a.dy, true);
}

Matrix &Matrix::shear(double sh, double sv)
{
    const KavKernel::Affine a = affineOf(*this).shear(sh, sv);
    return *this = Matrix(a.m11, a.m12, a.m21, a.m22, a.dx, a.dy, true);
}

KAV_GENERATION_END
