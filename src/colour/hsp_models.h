// The HSP colour models: hue and saturation from the hexcone of the linear
// channels, lightness P = CIE L* of the Rec. 709 luminance (0..100). The
// inverses solve in closed form for the triple of exactly the requested
// luminance, so hue and saturation changes keep the lightness inside the
// RGB cube.
//
// RGB is sRGB-encoded, nominally 0..1; hue is a fraction of a turn.
// Polar forms: (H, S, P). Cartesian forms: (P, X, Y) with
// X = 100*S'*cos(phi), Y = 100*S'*sin(phi), phi = 2*pi*H + pi/4 (Itten:
// 2*pi*H - pi/6), S' the model's saturation measure.
#pragma once

namespace kromel {

// Polar forms. "n": plain saturation, greys by the exact L* formula;
// "2": squared saturation; "p": hue origin moved by +1/6 (red reads 1/6).
void RGBtoHSPnSingle(float R, float G, float B, float& H, float& S, float& P);
void HSPntoRGBSingle(float H, float S, float P, float& R, float& G, float& B);
void RGBtoHSP2Single(float R, float G, float B, float& H, float& S, float& P);
void HSP2toRGBSingle(float H, float S, float P, float& R, float& G, float& B);
void RGBtoHSPnpSingle(float R, float G, float B, float& H, float& S, float& P);
// Plain (not squared) saturation despite the name.
void RGBtoHSP2pSingle(float R, float G, float B, float& H, float& S, float& P);
// Square-root hue, squared saturation, lightness P/100 on 0..1.
void RGBtoHSP3XYSingle(float R, float G, float B, float& H, float& S, float& P);
void HSP3XYtoRGBSingle(float H, float S, float P, float& R, float& G, float& B);
// Extended squared saturation; P at most 100.
void HSPetoRGBSingle(float H, float S, float P, float& R, float& G, float& B);

// Working models (cartesian). The inverses of HSPn and HSP limit (X, Y) by
// the HSP gamut table, HSP3 and HSP Itten by their own, each only while its
// switch is on and the table is present.
void RGBtoHSPnXYSingle(float R, float G, float B, float& P, float& X, float& Y);
void HSPnXYtoRGBSingle(float P, float X, float Y, float& R, float& G, float& B);
void RGBtoHSP2XYSingle(float R, float G, float B, float& P, float& X, float& Y);
void HSP2XYtoRGBSingle(float P, float X, float Y, float& R, float& G, float& B);
// Extended saturation: 1 when the smallest channel is 0 in the dark half or
// the largest is 1 in the light half. No gamut table. A negative P gives the
// colour of luminance 1 - LStarToLinear(|P|) in linear light, unencoded.
void RGBtoHSPneXYSingle(float R, float G, float B, float& P, float& X, float& Y);
void HSPneXYtoRGBSingle(float P, float X, float Y, float& R, float& G, float& B);
void RGBtoHSPeXYSingle(float R, float G, float B, float& P, float& X, float& Y);
void HSPeXYtoRGBSingle(float P, float X, float Y, float& R, float& G, float& B);
void RGBtoHSP3ModelSingle(float R, float G, float B, float& P, float& X, float& Y);
void HSP3ModeltoRGBSingle(float P, float X, float Y, float& R, float& G, float& B);
// Itten wheel: red to yellow takes a third of the turn.
void RGBtoHSPIttenSingle(float R, float G, float B, float& P, float& X, float& Y);
void HSPIttentoRGBSingle(float P, float X, float Y, float& R, float& G, float& B);

// The working inverses without gamut limit and final clip: outside the RGB
// cube a channel leaves 0..1. The extended ones keep their saturation cap.
void HSPnXYtoRGBUnlimited(float P, float X, float Y, float& R, float& G, float& B);
void HSP2XYtoRGBUnlimited(float P, float X, float Y, float& R, float& G, float& B);
void HSPneXYtoRGBUnlimited(float P, float X, float Y, float& R, float& G, float& B);
void HSPeXYtoRGBUnlimited(float P, float X, float Y, float& R, float& G, float& B);
void HSP3ModeltoRGBUnlimited(float P, float X, float Y, float& R, float& G, float& B);
void HSPIttentoRGBUnlimited(float P, float X, float Y, float& R, float& G, float& B);

// The same before the final sRGB encoding: the linear channels that
// LinearToGammaSRGBRGB turns into the Unlimited results, for a P of at
// least 0 (below, the extended ones give their results unencoded anyway).
void HSPnXYtoLinearUnlimited(float P, float X, float Y, float& R, float& G, float& B);
void HSP2XYtoLinearUnlimited(float P, float X, float Y, float& R, float& G, float& B);
void HSPneXYtoLinearUnlimited(float P, float X, float Y, float& R, float& G, float& B);
void HSPeXYtoLinearUnlimited(float P, float X, float Y, float& R, float& G, float& B);
void HSP3ModeltoLinearUnlimited(float P, float X, float Y, float& R, float& G, float& B);
void HSPIttentoLinearUnlimited(float P, float X, float Y, float& R, float& G, float& B);

// Whether every point of the straight segment (P0, X0, Y0) to (P1, X1, Y1)
// has linear channels of at least 0 and below Most in the unlimited linear
// inverse of HSPn (Squared false) or HSP, whatever the float rounding of
// that inverse; false when that is not sure.
bool HSPChromaSegmentBelow(bool Squared, float P0, float X0, float Y0, float P1, float X1,
                           float Y1, float Most);
// Whether the same holds for channels of at least Least and below Most in
// the unlimited linear inverse of HSPne or HSPe, whose results at
// lightness 0 and above lie within 0..1 up to rounding.
bool HSPExtendedChromaSegmentWithin(float P0, float X0, float Y0, float P1, float X1, float Y1,
                                    float Least, float Most);

// The HSPn, HSP3 and Itten pairs in double precision with the sRGB and L*
// steps by formula and no gamut limit: what their gamut tables measure.
void RGBtoHSPnXYDouble(double R, double G, double B, double& P, double& X, double& Y);
void HSPnXYtoRGBDouble(double P, double X, double Y, double& R, double& G, double& B);
void RGBtoHSP3ModelDouble(double R, double G, double B, double& P, double& X, double& Y);
void HSP3ModeltoRGBDouble(double P, double X, double Y, double& R, double& G, double& B);
void RGBtoHSPIttenDouble(double R, double G, double B, double& P, double& X, double& Y);
void HSPIttentoRGBDouble(double P, double X, double Y, double& R, double& G, double& B);

}  // namespace kromel
